// A layer's STYLE taken and given as an instruction list.
#include "presentation/layer_style.h"

#include "presentation/instruction_text.h"
#include "store/data_layer.h"
#include "store/lst_file.h"
#include "test_library.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace Tavrik {
namespace {

// Writes a three-instruction style to the layer of a new store file, opens the file again through
// a second store and compares the list read back with the one written.
TEST(LayerStyle, AListStoredAsTheLayerStyleReadsBackEqual)
{
    testing::TestLibrary fixture;
    test::TempFolder temp;
    const std::string path = temp.File("style.lst");
    InstList written;
    ParseInstructions("SY(BOYLAT13);LS(DASH,2,CHRED);AP(DIAMOND1)", written);
    // If parsing dropped an instruction, the round trip would still compare equal on the shorter
    // list.
    ASSERT_EQ(written.size(), 3u);
    {
        // The first store's lifetime ends with this block, before the same path is opened again.
        LstFile store;
        ASSERT_TRUE(store.Create(path));
        InstList none;
        EXPECT_FALSE(GetStyle(*store.Layer(), none, g_presentationLibrary)) << "a new layer has no style";
        ASSERT_TRUE(SetStyle(*store.Layer(), written, g_presentationLibrary));
    }
    LstFile store;
    ASSERT_TRUE(store.Open(path));
    InstList read;
    // Starts with a different list, so a GetStyle that returned true but left it alone, or
    // appended to it, would fail the comparison.
    ParseInstructions("SY(LIGHTS11)", read);
    ASSERT_TRUE(GetStyle(*store.Layer(), read, g_presentationLibrary));
    EXPECT_TRUE(InstListsEqual(read, written));
}

}  // namespace
}  // namespace Tavrik
