// The resident driver's shared globals (declared in driver/state.h).
#include "driver/state.h"

Near<PanelRecord> panelList;
int32_t screenWidth = 640, screenHeight = 200;
MouseState mouseState;
MouseModeBlock modeBlock;
RegBlock regBlock;
uint16_t dwellCount;
uint8_t selected;
uint8_t pendingClickRelease;
uint8_t panelBusy;
// One buffer serves the ports of all panels; panelBusy keeps a nested onPanelData call from
// overwriting bytes still being processed.
uint8_t receiveBuffer[RECEIVE_BUFFER_SIZE];
Near<uint8_t> sendFrameBlock;
CaptureLink captureLink;
IndicatorLink indicatorLink;
