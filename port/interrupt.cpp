// Interrupt entries of the Port layer. They nest (a receive callback may
// enable interrupts while the other port's line is live), so they share one
// stack that is not the resident driver's INT 33h stack.
#include "pc/hw/kbc8042.h"
#include "pc/interrupts.h"
#include "port/com_slots.h"
#include "port/entries.h"
#include "port/ps2.h"

PC_ENTRY_STACK(portStack, 768);
// A resident driver's other hardware-interrupt code that runs its touch
// processing (KORIN's timer tick) nests on this stack with the ports'.
PC_ENTRY_STACK_SHARE(portStack);

void portCom1Interrupt(EntryFrame&) { comInterrupt(com::slots[0]); }
void portCom2Interrupt(EntryFrame&) { comInterrupt(com::slots[1]); }
void portAuxInterrupt(EntryFrame&) { ps2Service(KBC_STAT_AUXDATA); }
void portKeyboardInterrupt(EntryFrame&) { ps2Service(0); }

PC_INTERRUPT_ENTRY(portCom1Entry, portCom1Interrupt, portStack);
PC_INTERRUPT_ENTRY(portCom2Entry, portCom2Interrupt, portStack);
PC_INTERRUPT_ENTRY(portAuxEntry, portAuxInterrupt, portStack);
PC_INTERRUPT_ENTRY(portKeyboardEntry, portKeyboardInterrupt, portStack);
