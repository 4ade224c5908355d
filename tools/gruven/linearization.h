// GRUVEN's arithmetic: the 5 x 5 grid, the old generation's sample window and
// correction, and the new generation's four-sector mapping.
#pragma once
#include <stdint.h>

#include "link/calibration_frames.h"

enum : int16_t {
    OLD_WINDOW = 250,    // old generation: samples this close to the target count
    MAPPED_SPAN = 922,   // the mapping puts the corners this far from the centre
    MAPPED_CENTRE = 1024,
};

// The grid's corners and centre: k = 20, 24, 4, 0 and 12.
extern const CalibrationCorners GRID_CORNERS;

// Ideal touch position of grid point k (Y upwards).
int16_t gridIdealX(uint16_t k);
int16_t gridIdealY(uint16_t k);

// Old generation: a sample counts at point k only within OLD_WINDOW in both
// axes; the correction is half the averaged error, truncated toward zero.
bool withinOldWindow(int16_t x, int16_t y, uint16_t k);
int16_t oldCorrection(int32_t average, int16_t ideal);

// New generation: maps every measured point through the calibration that the
// corners (k = 0, 4, 20, 24) and the centre (k = 12) define, replacing x and
// y by the mapped positions, and stores half the remaining error in corrX
// and corrY. Returns false, and changes nothing, when the corners lie in line
// (cornersInLine): the mapping is then undefined.
bool mapFourSectors(int32_t (&x)[GRID_POINTS], int32_t (&y)[GRID_POINTS], int32_t (&corrX)[GRID_POINTS],
                    int32_t (&corrY)[GRID_POINTS]);
