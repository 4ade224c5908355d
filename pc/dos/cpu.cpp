// The x87 state of an interrupted program (the 16-bit fnsave image).
#include "pc/cpu.h"

void fpuSave(FpuSaveArea& area)
{
    asm volatile("fnsave %0\n\tfninit" : "=m"(area.bytes));
}

void fpuRestore(const FpuSaveArea& area)
{
    asm volatile("frstor %0" : : "m"(area.bytes));
}
