// The clear path of the spool writer on a live PDEV: whole 4096-byte hand-overs, the
// failed hand-over (flag, later writes refused, earlier bytes kept), the cancel check,
// the formatted lines and the output buffers of the vector path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/services/memory.h"
#include "render/output/commands.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

class SpoolWriterTest : public LivePdevTest {};

struct BlockCase {
    const char* name;
    std::vector<DWORD> lengths;        // one WriteSpool each
    std::vector<DWORD> handedOver;     // WritePrinter sizes before the flush
    DWORD left;                        // fill afterwards
};

// 1, 2, ... n: every short piece length the inline copy tells apart, `times` over.
std::vector<DWORD> EveryLengthUpTo(DWORD n, int times)
{
    std::vector<DWORD> lengths;
    for (int t = 0; t < times; ++t)
        for (DWORD length = 1; length <= n; ++length)
            lengths.push_back(length);
    return lengths;
}

const BlockCase kBlockCases[] = {
    {"every length 1 to 70", EveryLengthUpTo(70, 1), {}, 2485},
    {"every length 1 to 70, twice across a block", EveryLengthUpTo(70, 2), {4096}, 874},
    {"4095 then 1", {4095, 1}, {4096}, 0},
    {"10000 at once", {10000}, {4096, 4096}, 1808},
    {"exactly one block", {4096}, {4096}, 0},
    {"nothing", {0}, {}, 0},
    {"small writes across a block", {1000, 3000, 95, 2, 4000}, {4096}, 4001},
    {"three blocks and one byte", {12289}, {4096, 4096, 4096}, 1},
};

// The spooler only ever sees whole blocks until the flush; the bytes arrive in order.
TEST_F(SpoolWriterTest, HandsOverWholeBlocks)
{
    for (const BlockCase& row : kBlockCases) {
        SCOPED_TRACE(row.name);
        host::ClearPrintJobs();
        OpenDocument();
        std::string all;
        for (DWORD length : row.lengths) {
            const std::string bytes = Pattern(length, static_cast<unsigned>(all.size()));
            EXPECT_TRUE(Write(bytes));
            all += bytes;
        }
        EXPECT_EQ(row.handedOver, JobWrites());
        EXPECT_EQ(row.left, pdev_->spool.fill);
        EXPECT_EQ(pdev_->spool.base + row.left, pdev_->spool.cursor);
        EXPECT_TRUE(FlushSpool(pdev_));
        std::vector<DWORD> afterFlush = row.handedOver;
        if (row.left != 0)
            afterFlush.push_back(row.left);
        EXPECT_EQ(afterFlush, JobWrites());   // a flush of an empty buffer writes nothing
        EXPECT_EQ(all, JobBytes());
        EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::WriteFailed));
        Close();
    }
}

TEST_F(SpoolWriterTest, ArgumentChecks)
{
    OpenDocument();
    const BYTE data[4] = {1, 2, 3, 4};
    DWORD accepted = 0xDEADBEEF;
    EXPECT_TRUE(WriteSpool(pdev_, nullptr, 0, &accepted));
    EXPECT_EQ(0u, accepted);
    EXPECT_FALSE(WriteSpool(pdev_, data, 0, nullptr));
    EXPECT_FALSE(WriteSpool(pdev_, nullptr, 4, &accepted));
    EXPECT_FALSE(WriteSpool(pdev_, data, 4, nullptr));
    EXPECT_FALSE(WriteSpool(nullptr, data, 4, &accepted));
    EXPECT_FALSE(WriteSpoolText(pdev_, nullptr));
    EXPECT_FALSE(FlushSpool(nullptr));
    EXPECT_TRUE(WriteSpool(pdev_, data, 4, &accepted));
    EXPECT_EQ(4u, accepted);
    EXPECT_EQ(4u, pdev_->spool.fill);
    EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    // Without a printer handle nothing can ever be handed over.
    HANDLE printer = pdev_->printer;
    pdev_->printer = nullptr;
    EXPECT_FALSE(FlushSpool(pdev_));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    pdev_->printer = printer;
}

// A refused hand-over drops the bytes of that call only, and the job stays failed.
TEST_F(SpoolWriterTest, FailedHandOverFailsTheJob)
{
    const struct {
        const char* name;
        int failingWrite;            // the nth WritePrinter of the 10000-byte write
        std::vector<DWORD> taken;    // what the spooler kept
        DWORD fillAfter;
    } rows[] = {
        {"first block refused: the earlier 100 bytes stay", 1, {}, 100},
        {"second block refused: the first went out, the rest is dropped", 2, {4096}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::ClearPrintJobs();
        OpenDocument();
        const std::string earlier = Pattern(100, 7);
        ASSERT_TRUE(Write(earlier));
        host::InjectFailure("WritePrinter", row.failingWrite);
        EXPECT_FALSE(Write(Pattern(10000)));
        EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
        EXPECT_EQ(row.taken, JobWrites());
        EXPECT_EQ(row.fillAfter, pdev_->spool.fill);
        EXPECT_EQ(pdev_->spool.base + row.fillAfter, pdev_->spool.cursor);
        if (row.fillAfter != 0) {
            EXPECT_EQ(earlier, Pending());
        }
        // Every later write and flush fails and changes nothing; the cancel check stops the job.
        EXPECT_FALSE(Write("more"));
        EXPECT_FALSE(WriteSpoolText(pdev_, "more"));
        EXPECT_FALSE(FlushSpool(pdev_));
        EXPECT_FALSE(CheckAbort(pso_));
        EXPECT_EQ(row.fillAfter, pdev_->spool.fill);
        EXPECT_EQ(row.taken, JobWrites());
        Close();
    }
}

TEST_F(SpoolWriterTest, FailedFlushKeepsTheBuffer)
{
    OpenDocument();
    ASSERT_TRUE(Write("abc"));
    host::InjectFailure("WritePrinter");
    EXPECT_FALSE(FlushSpool(pdev_));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    EXPECT_EQ("abc", Pending());
    EXPECT_TRUE(JobWrites().empty());
}

// A cancelled job gets the printer reset and stops; a running one is left alone.
TEST_F(SpoolWriterTest, CancelWritesThePrinterReset)
{
    OpenDocument();
    ASSERT_TRUE(Write("page"));
    EXPECT_TRUE(CheckAbort(pso_));
    EXPECT_EQ("page", Pending());
    host::CancelPrintJobs(true);
    EXPECT_FALSE(CheckAbort(pso_));
    EXPECT_STREAM("page\x1b" "E", Pending());
    host::CancelPrintJobs(false);
    EXPECT_STREAM("page\x1b" "E", Stream());
    EXPECT_FALSE(CheckAbort(nullptr));
}

TEST_F(SpoolWriterTest, FormattedLines)
{
    OpenDocument();
    EXPECT_TRUE(WriteFormatted(pdev_, "SIZE=%d\n", -42));
    EXPECT_TRUE(WriteFormatted(pdev_, "\x1b%%-12345X", 0));
    EXPECT_TRUE(WriteKeepingTime(pdev_, 1, 30));
    const std::string longLine(300, 'L');
    EXPECT_TRUE(WriteFormatted(pdev_, (longLine + "%d").c_str(), 1));
    EXPECT_STREAM("SIZE=-42\n\x1b%-12345X@PJL QELAUXJOBINFO DATA=\"KeepingTime=01:30\"\r\n" + std::string(255, 'L'),
                  Stream());
}

// The buffers come fresh and zero-filled at their sizes; a failed allocation leaves none
// (and gives up the document name).
TEST_F(SpoolWriterTest, OutputBuffersAllOrNone)
{
    OpenDocument();
    const OutputBuffer* sized[] = {&pdev_->spool, &pdev_->secure, &pdev_->staging};
    const DWORD capacities[] = {4096, 4096, kRowBytes + 15360};
    for (size_t i = 0; i < std::size(sized); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, sized[i]->base);
        EXPECT_EQ(sized[i]->base, sized[i]->cursor);
        EXPECT_EQ(0u, sized[i]->fill);
        EXPECT_EQ(capacities[i], sized[i]->capacity);
        for (DWORD at = 0; at < sized[i]->capacity; ++at)
            ASSERT_EQ(0, sized[i]->base[at]) << at;
    }
    EXPECT_NE(nullptr, pdev_->rowBuffer[0]);
    EXPECT_NE(nullptr, pdev_->rowBuffer[1]);
    EXPECT_EQ(nullptr, pdev_->rowBuffer[2]);
    EXPECT_EQ(nullptr, pdev_->rowBuffer[3]);
    EXPECT_NE(nullptr, pdev_->coderBuffer);

    for (int failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        pdev_->documentName = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, 16));
        pdev_->rowBuffer[2] = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, 8));   // a raster job's row
        host::InjectFailure("GlobalAlloc", failing);
        EXPECT_FALSE(AllocOutputBuffers(pdev_));
        host::ClearFaults();
        for (const OutputBuffer* buffer : sized) {
            EXPECT_EQ(nullptr, buffer->base);
            EXPECT_EQ(0u, buffer->capacity);
        }
        for (BYTE* row : pdev_->rowBuffer)
            EXPECT_EQ(nullptr, row);
        EXPECT_EQ(nullptr, pdev_->coderBuffer);
        EXPECT_EQ(nullptr, pdev_->documentName);
    }
    // Without buffers nothing is taken, and the job knows it.
    EXPECT_FALSE(Write("x"));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
}

}  // namespace
