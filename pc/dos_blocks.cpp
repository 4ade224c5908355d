// DOS's memory control blocks, read and named where DOS keeps them: one
// paragraph in front of each block.
#include "pc/dos.h"

#include "pc/memory.h"

namespace {

enum : uint16_t { MCB_TYPE = 0, MCB_OWNER = 1, MCB_SIZE = 3, MCB_NAME = 8, MCB_NAME_LENGTH = 8 };
enum : uint8_t { MCB_MORE = 'M', MCB_LAST = 'Z' };

FarPtr header(uint16_t segment, uint16_t field) { return farPtr(uint16_t(segment - 1), field); }

} // namespace

bool dosReadBlock(uint16_t segment, DosBlock& block)
{
    uint8_t type = farRead8(header(segment, MCB_TYPE));
    if (segment == 0 || (type != MCB_MORE && type != MCB_LAST))
        return false;
    block.owner = farRead16(header(segment, MCB_OWNER));
    block.paragraphs = farRead16(header(segment, MCB_SIZE));
    farCopyIn(block.name, header(segment, MCB_NAME), MCB_NAME_LENGTH);
    block.name[MCB_NAME_LENGTH] = '\0';
    return true;
}

void dosOwnBlock(uint16_t segment, const char* name)
{
    farWrite16(header(segment, MCB_OWNER), segment);
    char padded[MCB_NAME_LENGTH] = {};
    for (uint16_t i = 0; i < MCB_NAME_LENGTH && name[i]; ++i)
        padded[i] = name[i];
    farCopyOut(header(segment, MCB_NAME), padded, MCB_NAME_LENGTH);
}
