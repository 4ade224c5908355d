// Glyphs of the simulated BIOS font, code page 437. Letters and signs are
// rows top to bottom, '#' a lit pixel, five columns drawn into columns 1..5
// of the cell, an eighth row for descenders; the accented letters are their
// base letters with a mark above (or a cedilla below); the box characters
// are drawn from the lines they join, across the whole cell, so that they
// meet their neighbours; shades and blocks fill the cell. Characters not
// listed are blank.
#include "sim/font8x8.h"

#include <cstring>

namespace sim {
namespace {

struct Glyph {
    char character;
    const char* rows; // rows separated by blanks
};

const Glyph GLYPHS[] = {
    {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.."},
    {'"', ".#.#. .#.#. ..... ..... ..... ..... ....."},
    {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.."},
    {'%', "##... ##..# ...#. ..#.. .#... #..## ...##"},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#"},
    {'\'', "..#.. ..#.. .#... ..... ..... ..... ....."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#."},
    {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#..."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.. ....."},
    {'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ....."},
    {',', "..... ..... ..... ..... ..##. ..#.. .#..."},
    {'-', "..... ..... ..... ##### ..... ..... ....."},
    {'.', "..... ..... ..... ..... ..... .##.. .##.."},
    {'/', "..... ....# ...#. ..#.. .#... #.... ....."},
    {'0', ".###. #...# #..## #.#.# ##..# #...# .###."},
    {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... #####"},
    {'3', "##### ...#. ..#.. ...#. ....# #...# .###."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#."},
    {'5', "##### #.... ####. ....# ....# #...# .###."},
    {'6', "..##. .#... #.... ####. #...# #...# .###."},
    {'7', "##### ....# ...#. ..#.. .#... .#... .#..."},
    {'8', ".###. #...# #...# .###. #...# #...# .###."},
    {'9', ".###. #...# #...# .#### ....# ...#. .##.."},
    {':', "..... .##.. .##.. ..... .##.. .##.. ....."},
    {';', "..... .##.. .##.. ..... .##.. ..#.. .#..."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#."},
    {'=', "..... ..... ##### ..... ##### ..... ....."},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#..."},
    {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.."},
    {'@', ".###. #...# ....# .##.# #.#.# #.#.# .###."},
    {'A', ".###. #...# #...# ##### #...# #...# #...#"},
    {'B', "####. #...# #...# ####. #...# #...# ####."},
    {'C', ".###. #...# #.... #.... #.... #...# .###."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.."},
    {'E', "##### #.... #.... ####. #.... #.... #####"},
    {'F', "##### #.... #.... ####. #.... #.... #...."},
    {'G', ".###. #...# #.... #.### #...# #...# .####"},
    {'H', "#...# #...# #...# ##### #...# #...# #...#"},
    {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.."},
    {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    {'L', "#.... #.... #.... #.... #.... #.... #####"},
    {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...#"},
    {'O', ".###. #...# #...# #...# #...# #...# .###."},
    {'P', "####. #...# #...# ####. #.... #.... #...."},
    {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...#"},
    {'S', ".#### #.... #.... .###. ....# ....# ####."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'U', "#...# #...# #...# #...# #...# #...# .###."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.."},
    {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...#"},
    {'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... #####"},
    {'[', ".###. .#... .#... .#... .#... .#... .###."},
    {'\\', "..... #.... .#... ..#.. ...#. ....# ....."},
    {']', ".###. ...#. ...#. ...#. ...#. ...#. .###."},
    {'^', "..#.. .#.#. #...# ..... ..... ..... ....."},
    {'_', "..... ..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.. ...#. ..... ..... ..... ....."},
    {'a', "..... ..... .###. ....# .#### #...# .####"},
    {'b', "#.... #.... #.##. ##..# #...# #...# ####."},
    {'c', "..... ..... .###. #.... #.... #...# .###."},
    {'d', "....# ....# .##.# #..## #...# #...# .####"},
    {'e', "..... ..... .###. #...# ##### #.... .###."},
    {'f', "..##. .#..# .#... ###.. .#... .#... .#..."},
    {'g', "..... ..... .#### #...# #...# .#### ....# .###."},
    {'h', "#.... #.... #.##. ##..# #...# #...# #...#"},
    {'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. #..#. .##.."},
    {'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#."},
    {'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'m', "..... ..... ##.#. #.#.# #.#.# #...# #...#"},
    {'n', "..... ..... #.##. ##..# #...# #...# #...#"},
    {'o', "..... ..... .###. #...# #...# #...# .###."},
    {'p', "..... ..... ####. #...# #...# ####. #.... #...."},
    {'q', "..... ..... .#### #...# #...# .#### ....# ....#"},
    {'r', "..... ..... #.##. ##..# #.... #.... #...."},
    {'s', "..... ..... .#### #.... .###. ....# ####."},
    {'t', ".#... .#... ###.. .#... .#... .#..# ..##."},
    {'u', "..... ..... #...# #...# #...# #..## .##.#"},
    {'v', "..... ..... #...# #...# #...# .#.#. ..#.."},
    {'w', "..... ..... #...# #...# #.#.# #.#.# .#.#."},
    {'x', "..... ..... #...# .#.#. ..#.. .#.#. #...#"},
    {'y', "..... ..... #...# #...# #...# .#### ....# .###."},
    {'z', "..... ..... ##### ...#. ..#.. .#... #####"},
    {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#..."},
    {'~', "..... ..... .#... #.#.# ...#. ..... ....."},
    // The upper half: letters and signs that are not an accented letter.
    {'\x80', ".###. #...# #.... #.... #.... #...# .###. ..##."}, // C cedilla
    {'\x8E', ".#.#. ..... .###. #...# ##### #...# #...#"},       // A diaeresis
    {'\x8F', "..#.. .#.#. ..#.. .#.#. #...# ##### #...#"},       // A ring
    {'\x90', "...#. ..#.. ##### #.... ####. #.... #####"},       // E acute
    {'\x91', "..... ..... ##.#. ..#.# .#### #.#.. .#.##"},       // ae
    {'\x92', ".#### #.#.. #.#.. ##### #.#.. #.#.. #.###"},       // AE
    {'\x99', ".#.#. ..... .###. #...# #...# #...# .###."},       // O diaeresis
    {'\x9A', ".#.#. ..... #...# #...# #...# #...# .###."},       // U diaeresis
    {'\x9B', "..#.. .#### #.#.. #.#.. #.#.. .#### ..#.."},       // cent
    {'\x9C', "..##. .#..# .#... ###.. .#... .#..# #.##."},       // pound
    {'\x9D', "#...# .#.#. ##### ..#.. ##### ..#.. ..#.."},       // yen
    {'\x9E', "###.. #..#. ###.# #.### #..#. #..#. #..##"},       // peseta
    {'\x9F', "...## ..#.. ..#.. .###. ..#.. ..#.. ##..."},       // florin
    {'\xA5', ".##.# #..#. #...# ##..# #.#.# #..## #...#"},       // N tilde
    {'\xA6', ".###. ....# .#### #...# .#### ..... #####"},       // feminine ordinal
    {'\xA7', ".###. #...# #...# #...# .###. ..... #####"},       // masculine ordinal
    {'\xA8', "..#.. ..... ..#.. .#... #.... #...# .###."},       // inverted question mark
    {'\xA9', "..... ..... ##### #.... #.... ..... ....."},       // reversed not
    {'\xAA', "..... ..... ##### ....# ....# ..... ....."},       // not
    {'\xAB', "#.... #...# #..#. ..#.. .#.## #...# ...#. ..###"}, // one half
    {'\xAC', "#.... #...# #..#. ..#.. .#.#. #.##. ..### ...#."}, // one quarter
    {'\xAD', "..#.. ..... ..#.. ..#.. ..#.. ..#.. ..#.."},       // inverted exclamation mark
    {'\xAE', "..... ..#.# .#.#. #.#.. .#.#. ..#.# ....."},       // left guillemet
    {'\xAF', "..... #.#.. .#.#. ..#.# .#.#. #.#.. ....."},       // right guillemet
    {'\xE0', "..... ..... .##.# #..#. #..#. #..#. .##.#"},       // alpha
    {'\xE1', ".###. #...# #..#. #.#.. #..#. #...# #.##. #...."}, // sharp s
    {'\xE2', "##### #.... #.... #.... #.... #.... #...."},       // Gamma
    {'\xE3', "..... ##### .#.#. .#.#. .#.#. .#.#. .#.#."},       // pi
    {'\xE4', "##### #.... .#... ..#.. .#... #.... #####"},       // Sigma
    {'\xE5', "..... ..... .#### #..#. #...# #...# .###."},       // sigma
    {'\xE6', "..... ..... #...# #...# #...# ##..# #.##. #...."}, // mu
    {'\xE7', "..... ..... .#### #.#.. ..#.. ..#.. ..##."},       // tau
    {'\xE8', "..#.. .###. #.#.# #.#.# #.#.# .###. ..#.."},       // Phi
    {'\xE9', ".###. #...# #...# ##### #...# #...# .###."},       // Theta
    {'\xEA', ".###. #...# #...# #...# .#.#. .#.#. ##.##"},       // Omega
    {'\xEB', "..##. .#... ..#.. .###. #...# #...# .###."},       // delta
    {'\xEC', "..... ..... .#.#. #.#.# #.#.# .#.#. ....."},       // infinity
    {'\xED', "....# ...#. .###. #.#.# #.#.# .###. .#... #...."}, // phi
    {'\xEE', "..... ..... .###. #.... ###.. #.... .###."},       // epsilon
    {'\xEF', ".###. #...# #...# #...# #...# #...# #...#"},       // intersection
    {'\xF0', "..... ##### ..... ##### ..... ##### ....."},       // identical to
    {'\xF1', "..#.. ..#.. ##### ..#.. ..#.. ..... #####"},       // plus-minus
    {'\xF2', ".#... ..#.. ...#. ..#.. .#... ..... #####"},       // greater or equal
    {'\xF3', "...#. ..#.. .#... ..#.. ...#. ..... #####"},       // less or equal
    {'\xF4', "...## ..#.# ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."}, // top of an integral
    {'\xF5', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. #.#.. .#..."}, // bottom of an integral
    {'\xF6', "..... ..#.. ..... ##### ..... ..#.. ....."},       // division
    {'\xF7', "..... .##.# #..#. ..... .##.# #..#. ....."},       // almost equal
    {'\xF8', ".##.. #..#. #..#. .##.. ..... ..... ....."},       // degree
    {'\xF9', "..... ..... ..... .##.. .##.. ..... ....."},       // bullet
    {'\xFA', "..... ..... ..... ..#.. ..... ..... ....."},       // middle dot
    {'\xFB', "..### ..#.. ..#.. ..#.. #.#.. .##.. ..#.."},       // square root
    {'\xFC', "#.##. .#..# .#..# .#..# ..... ..... ....."},       // superscript n
    {'\xFD', ".##.. #..#. ..#.. .#... ####. ..... ....."},       // superscript 2
    {'\xFE', "..... ..... .###. .###. .###. ..... ....."},       // square
};

// Marks above a lower-case letter take its top two rows (an i loses its
// dot); the cedilla takes the row below.
enum class Mark { Acute, Grave, Circumflex, Diaeresis, Ring, Tilde, Cedilla };

const char* markRows(Mark mark)
{
    switch (mark) {
    case Mark::Acute: return "...#. ..#..";
    case Mark::Grave: return ".#... ..#..";
    case Mark::Circumflex: return "..#.. .#.#.";
    case Mark::Diaeresis: return ".#.#. .....";
    case Mark::Ring: return ".###. .#.#.";
    case Mark::Tilde: return ".##.# #..#.";
    case Mark::Cedilla: return "..... ..... ..... ..... ..... ..... ..... ..##.";
    }
    return "";
}

struct AccentedLetter {
    uint8_t character;
    char base;
    Mark mark;
};

const AccentedLetter ACCENTED[] = {
    {0x81, 'u', Mark::Diaeresis}, {0x82, 'e', Mark::Acute},      {0x83, 'a', Mark::Circumflex},
    {0x84, 'a', Mark::Diaeresis}, {0x85, 'a', Mark::Grave},      {0x86, 'a', Mark::Ring},
    {0x87, 'c', Mark::Cedilla},   {0x88, 'e', Mark::Circumflex}, {0x89, 'e', Mark::Diaeresis},
    {0x8A, 'e', Mark::Grave},     {0x8B, 'i', Mark::Diaeresis},  {0x8C, 'i', Mark::Circumflex},
    {0x8D, 'i', Mark::Grave},     {0x93, 'o', Mark::Circumflex}, {0x94, 'o', Mark::Diaeresis},
    {0x95, 'o', Mark::Grave},     {0x96, 'u', Mark::Circumflex}, {0x97, 'u', Mark::Grave},
    {0x98, 'y', Mark::Diaeresis}, {0xA0, 'a', Mark::Acute},      {0xA1, 'i', Mark::Acute},
    {0xA2, 'o', Mark::Acute},     {0xA3, 'u', Mark::Acute},      {0xA4, 'n', Mark::Tilde},
};

// The box characters by the lines they join towards each edge: 0 none,
// 1 single, 2 double.
struct BoxCharacter {
    uint8_t character;
    uint8_t up, down, left, right;
};

const BoxCharacter BOX[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// Shades and blocks, row by row.
struct CellPattern {
    uint8_t character;
    uint8_t rows[8];
};

const CellPattern PATTERNS[] = {
    {0xB0, {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}}, // light shade
    {0xB1, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}}, // medium shade
    {0xB2, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}}, // dark shade
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, // full block
    {0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}, // lower half
    {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}}, // left half
    {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}}, // right half
    {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}}, // upper half
};

// ORs the pixels of a glyph string into the cell.
void drawRows(uint8_t* cell, const char* rows)
{
    int row = 0, column = 0;
    for (const char* p = rows; *p; ++p) {
        if (*p == ' ') {
            ++row;
            column = 0;
            continue;
        }
        if (*p == '#')
            cell[row] |= uint8_t(0x40 >> column);
        ++column;
    }
}

// A single line runs along the cell's middle (row and column 3), a double
// line is the outline of a band three pixels wide around it (rows or
// columns 2 and 4). The bands of the double lines together make one region
// whose outline is drawn; a single line that ends in the middle stops at
// the outline it meets, one that crosses runs through.
void drawBox(uint8_t* cell, const BoxCharacter& box)
{
    constexpr int MIDDLE = 3;
    bool band[8][8] = {};
    // How far a double arm reaches past the middle: to the far side of a
    // crossing double band, to the single line, or across the cell.
    auto reach = [&](uint8_t across1, uint8_t across2, int farSide) {
        if (across1 == 2 || across2 == 2)
            return farSide;
        if (across1 || across2)
            return MIDDLE;
        return farSide < MIDDLE ? 0 : 7;
    };
    auto fill = [&](int top, int bottom, int left, int right) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                band[y][x] = true;
    };
    if (box.up == 2)
        fill(0, reach(box.left, box.right, MIDDLE + 1), MIDDLE - 1, MIDDLE + 1);
    if (box.down == 2)
        fill(reach(box.left, box.right, MIDDLE - 1), 7, MIDDLE - 1, MIDDLE + 1);
    if (box.left == 2)
        fill(MIDDLE - 1, MIDDLE + 1, 0, reach(box.up, box.down, MIDDLE + 1));
    if (box.right == 2)
        fill(MIDDLE - 1, MIDDLE + 1, reach(box.up, box.down, MIDDLE - 1), 7);
    // Inside the band: no neighbour in the cell outside it.
    auto inside = [&](int y, int x) {
        if (!band[y][x])
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int ny = y + dy, nx = x + dx;
                if (ny >= 0 && ny < 8 && nx >= 0 && nx < 8 && !band[ny][nx])
                    return false;
            }
        return true;
    };
    auto plot = [&](int y, int x) { cell[y] |= uint8_t(0x80 >> x); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (band[y][x] && !inside(y, x))
                plot(y, x);
    bool crossesUpright = box.up == 1 && box.down == 1, crossesFlat = box.left == 1 && box.right == 1;
    for (int y = 0; y < 8; ++y) {
        bool single = y <= MIDDLE ? box.up == 1 : box.down == 1;
        if ((single || (y == MIDDLE && box.down == 1)) && (crossesUpright || !inside(y, MIDDLE)))
            plot(y, MIDDLE);
    }
    for (int x = 0; x < 8; ++x) {
        bool single = x <= MIDDLE ? box.left == 1 : box.right == 1;
        if ((single || (x == MIDDLE && box.right == 1)) && (crossesFlat || !inside(MIDDLE, x)))
            plot(MIDDLE, x);
    }
}

Font8x8 build()
{
    Font8x8 font{};
    for (const Glyph& g : GLYPHS)
        drawRows(&font[uint8_t(g.character) * 8], g.rows);
    for (const AccentedLetter& a : ACCENTED) {
        uint8_t* cell = &font[a.character * 8];
        std::memcpy(cell, &font[uint8_t(a.base) * 8], 8);
        if (a.mark != Mark::Cedilla)
            cell[0] = cell[1] = 0;
        drawRows(cell, markRows(a.mark));
    }
    for (const BoxCharacter& b : BOX)
        drawBox(&font[b.character * 8], b);
    for (const CellPattern& p : PATTERNS)
        std::memcpy(&font[p.character * 8], p.rows, 8);
    return font;
}

} // namespace

const Font8x8& font8x8()
{
    static const Font8x8 font = build();
    return font;
}

} // namespace sim
