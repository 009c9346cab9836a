// The paper file reader driven callback by callback: growth past 16 records,
// text split into pieces, nesting past the element stack, and documents that stop early.
#include <gtest/gtest.h>

#include <string>

#include "common/database/driver_data.h"
#include "common/paper/paper_size_reader.h"
#include "common/services/memory.h"
#include "tests/support/sax_feeder.h"

namespace {

// Feeds PaperSizeReader hand-made element events and inspects the paper table it leaves on a
// DriverData node. The fixture makes a zeroed node for each test and frees it afterwards, while
// readers are short-lived objects that write into it. Events have to follow document order, from
// startDocument through properly paired elements to endDocument, and the table is examined after
// that.
class PaperReader : public ::testing::Test {
protected:
    void SetUp() override { node_ = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData))); }
    void TearDown() override { FreeDriverData(node_); }

    // Sends a paper with an id, a name and a single landscape margin of id x 10; a nonzero piece
    // splits the texts into chunks of that length.
    static void OnePaper(ISAXContentHandler& r, int id, size_t piece = 0)
    {
        Start(r, u"Paper", {{u"id", u"x"}});
        Leaf(r, u"DMPaperID", Number(id), {}, piece);
        Leaf(r, u"Name", u"Paper " + Number(id), {}, piece);
        Start(r, u"PaperSizeLandscapeDot");
        Start(r, u"Margin");
        Leaf(r, u"Y", Number(id * 10), {}, piece);
        End(r, u"Margin");
        End(r, u"PaperSizeLandscapeDot");
        End(r, u"Paper");
    }

    DriverData* node_ = nullptr;
};

}  // namespace

TEST_F(PaperReader, GrowsPastSixteenRecordsInFileOrder)
{
    PaperSizeReader reader(node_);
    ASSERT_EQ(S_OK, reader.startDocument());
    Start(reader, u"PaperSizeDefintion");
    for (int id = 1; id <= 40; ++id)
        OnePaper(reader, id, 1);   // every character a separate piece
    End(reader, u"PaperSizeDefintion");
    ASSERT_EQ(S_OK, reader.endDocument());
    ASSERT_NE(nullptr, node_->paperTable);
    ASSERT_EQ(40u, node_->paperTable->count);
    for (UINT i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Paper& paper = node_->paperTable->records[i];
        EXPECT_EQ(i + 1, paper.dmPaperId);
        EXPECT_EQ(u"Paper " + Number(i + 1), std::u16string(paper.name));
        EXPECT_EQ(static_cast<INT>(i + 1) * 10, paper.landscape.marginY);
        // The one Y sent was inside the landscape element, so a portrait value would mean that the
        // reader had lost track of the enclosing element.
        EXPECT_EQ(0, paper.portrait.marginY);
    }
}

TEST_F(PaperReader, DeepNestingAndEarlyStops)
{
    {
        PaperSizeReader reader(node_);
        ASSERT_EQ(S_OK, reader.startDocument());
        Start(reader, u"PaperSizeDefintion");
        Start(reader, u"Paper");
        for (int i = 0; i < 40; ++i)
            Start(reader, u"Page");
        Leaf(reader, u"X", u"5");   // past the stack: stored nowhere
        for (int i = 0; i < 40; ++i)
            End(reader, u"Page");
        End(reader, u"Paper");
        End(reader, u"PaperSizeDefintion");
        ASSERT_EQ(S_OK, reader.endDocument());
        ASSERT_NE(nullptr, node_->paperTable);
        // Whether the odd paper is kept is left open; what matters is that the unwinding ends with
        // a usable table.
        EXPECT_LE(node_->paperTable->count, 1u);
    }
    {
        // The same node is used again, so the previous document's records must not show through
        // either.
        PaperSizeReader reader(node_);   // the root never closes: nothing counts
        ASSERT_EQ(S_OK, reader.startDocument());
        Start(reader, u"PaperSizeDefintion");
        OnePaper(reader, 9);
        ASSERT_EQ(S_OK, reader.endDocument());
        EXPECT_EQ(0u, node_->paperTable->count);
        EXPECT_EQ(nullptr, node_->paperTable->records);
    }
    // Without a node there is nowhere to store a table, and both calls report failure.
    PaperSizeReader orphan(nullptr);
    EXPECT_EQ(E_FAIL, orphan.startDocument());
    EXPECT_EQ(E_FAIL, orphan.endDocument());
}
