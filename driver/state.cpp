// The resident driver's shared globals (declared in driver/state.h).
#include "driver/state.h"

Near<PanelRecord> panelList;
int32_t screenWidth = 640, screenHeight = 200;
MouseState mouseState;
MouseModeBlock modeBlock;
RegBlock regBlock;
uint16_t dwellCount;
uint16_t selected;
uint16_t pendingClickRelease;
uint16_t panelBusy;
uint8_t receiveBuffer[RECEIVE_BUFFER_SIZE];
Near<uint8_t> sendFrameBlock;
CaptureLink captureLink;
IndicatorLink indicatorLink;
