/*
 * Checks that loading an entity input, a map or a plain text, keeps the open file together with
 * its stamp, so later work does not depend on what the path names by then. The tests load a file,
 * rename another one over its path, and then read or rebuild through the kept descriptor. The last
 * one cuts the map inside its entity lump and expects the load to fail.
 */
#include "batch/entity_input.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include "bsp/rebuild.h"
#include "fileio/file_lock.h"
#include "tests/support/bsp_writer.h"
#include "tests/support/temp_dir.h"

using namespace vantor;
using test::readFile;
using test::TestBspWriter;
using test::writeFile;

namespace {

class EntityInputTest : public test::ProcessStateTest {
protected:
    void SetUp() override {
        ProcessStateTest::SetUp();
        // The explicit length 30 keeps the zero byte after the last line feed in the lump; a plain
        // literal would stop before it.
        TestBspWriter(59, 33)
            .lump(0, "data")
            .lump(29, std::string("{\n\"classname\" \"worldspawn\"\n}\n\0", 30))
            .writeTo("dm.bsp");
        writeFile("e.txt", "{\r\n\"classname\" \"light\"\r\n}\r\n");
    }
};

}  // namespace

TEST_F(EntityInputTest, EachInputKeepsTheDescriptorItWasToldAndReadThrough) {
    for (const char* path : {"dm.bsp", "e.txt"}) {
        SCOPED_TRACE(path);
        const std::string before = readFile(path);
        batch::EntityInput input;
        std::string why;
        ASSERT_TRUE(batch::loadEntityInput(path, input, why)) << why;
        EXPECT_EQ(input.kind, std::string(path) == "dm.bsp" ? batch::EntityInput::Kind::Map
                                                            : batch::EntityInput::Kind::Text);
        ASSERT_TRUE(input.file && input.stamp);
        const fileio::FileStamp read = *input.stamp;
        // Another program puts a new file at the path: what was read is still the old file.
        writeFile("other", "replaced");
        // A rename gives the path a new file and leaves the open one alone; writing into the path
        // would have changed the bytes that the descriptor reads.
        ASSERT_EQ(::rename("other", path), 0);
        EXPECT_EQ(input.stamp->identity, input.file->identity());
        EXPECT_NE(fileio::stampOf(path), read);
        std::string bytes(before.size(), '\0');
        EXPECT_EQ(input.file->readAt(bytes.data(), bytes.size(), 0),
                  static_cast<std::int64_t>(before.size()));
        EXPECT_EQ(bytes, before);
    }
}

TEST_F(EntityInputTest, AMapIsRebuiltFromTheFileThatWasRead) {
    const std::string original = readFile("dm.bsp");
    batch::EntityInput input;
    std::string why;
    ASSERT_TRUE(batch::loadEntityInput("dm.bsp", input, why)) << why;
    writeFile("other", "not a map any more");
    ASSERT_EQ(::rename("other", "dm.bsp"), 0);
    // The path now names something that is no map, so the rebuild can only succeed through the
    // open file passed last. The text below has 29 bytes and no zero byte, so matching the
    // original also needs the rebuild to put that byte back.
    bsp::RebuildRequest request{"(text)", "dm.bsp", "new.bsp", input.layout, &*input.file};
    StatusLog status;
    ASSERT_TRUE(
        bsp::RebuildBspWithEntityText(request, "{\n\"classname\" \"worldspawn\"\n}\n", status)
            .finished)
        << status.last();
    EXPECT_EQ(readFile("new.bsp"), original);
}

TEST_F(EntityInputTest, AMapCutShortIsNotTakenForItsText) {
    // Header and directory take 8 + 33 * 8 = 272 bytes and lump 0 takes 4, so lump 29 starts at
    // 276 and a cut at 290 leaves 14 of its 30 bytes.
    writeFile("cut.bsp", readFile("dm.bsp").substr(0, 290));
    batch::EntityInput input;
    std::string why;
    EXPECT_FALSE(batch::loadEntityInput("cut.bsp", input, why));
    EXPECT_EQ(why,
              "The BSP file [cut.bsp] is cut short: it holds 14 of the 30 bytes of lump 29, its "
              "entity lump.");
}
