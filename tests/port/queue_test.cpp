// The byte queue: capacity, full and empty, order across the wrap.
#include <gtest/gtest.h>

#include "port/port.h"
#include "sim/machine.h"

namespace {

class QueueTest : public ::testing::Test {
protected:
    sim::Machine m;
    ByteQueue* q = queueNew();
};

TEST_F(QueueTest, HoldsExactly180AndKeepsThemWhenFull)
{
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->first, -1);
    EXPECT_EQ(q->last, -1);
    for (int i = 0; i < QUEUE_SIZE; ++i)
        ASSERT_EQ(queuePut(q, uint8_t(i)), 0);
    EXPECT_EQ(queuePut(q, 0xEE), -1);
    EXPECT_EQ(queueErrno, QUEUE_ERR_FULL);
    for (int i = 0; i < QUEUE_SIZE; ++i)
        ASSERT_EQ(queueGet(q), i);
    EXPECT_EQ(q->first, -1);
    EXPECT_EQ(q->last, -1);
    EXPECT_EQ(queueErrno, QUEUE_ERR_FULL); // success never clears it
    EXPECT_EQ(queueGet(q), -1);
    EXPECT_EQ(queueErrno, QUEUE_ERR_EMPTY);
}

TEST_F(QueueTest, KeepsTheOrderAcrossTheWrapAndGivesBytesAsUnsigned)
{
    int next = 0, expected = 0;
    for (int i = 0; i < 170; ++i)
        queuePut(q, uint8_t(0x80 + next++));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(queueGet(q), uint8_t(0x80 + expected++));
    for (int i = 0; i < 110; ++i) // 70 waiting + 110 = full, wrapping from 179 to 0
        ASSERT_EQ(queuePut(q, uint8_t(0x80 + next++)), 0);
    EXPECT_EQ(q->last, 99);
    EXPECT_EQ(queuePut(q, 0), -1);
    while (expected < next)
        ASSERT_EQ(queueGet(q), uint8_t(0x80 + expected++));
    EXPECT_EQ(q->first + q->last, -2);
}

TEST_F(QueueTest, BytesAreQueuedWhileTheyFitWithoutAnError)
{
    uint8_t bytes[200];
    for (int i = 0; i < 200; ++i)
        bytes[i] = uint8_t(i);
    queueErrno = 4242;
    EXPECT_EQ(queueBytes(q, bytes, 0), 0);
    EXPECT_EQ(queueBytes(q, bytes, 100), 100);
    EXPECT_EQ(queueBytes(q, bytes + 100, 100), 80);
    EXPECT_EQ(queueBytes(q, bytes, 1), 0);
    EXPECT_EQ(queueErrno, 4242); // a full queue ends the write, it is not an error
    for (int i = 0; i < QUEUE_SIZE; ++i)
        ASSERT_EQ(queueGet(q), i);
}

TEST_F(QueueTest, DeleteGivesTheBlockBack)
{
    ByteQueue* second = queueNew();
    queueDelete(second);
    queueDelete(q);
    EXPECT_EQ(queueNew(), q); // the same place again: nothing was left behind
}

} // namespace
