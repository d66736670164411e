// The import/export document format.
#include <gtest/gtest.h>

#include "ListFile.h"

using proclist::Json;

namespace {

TEST(ListFileTest, RoundTripsEveryRowAndMemberOrder) {
  // The first row mixes string, integer, fraction, Boolean and null values with characters JSON
  // must escape. The others cover a row without members and text outside ASCII, including a
  // four-byte emoji.
  const std::vector<Json> rows = {Json{{"状态", "x"},
                                       {"文件名", "/a \"b\"\\c\n.doc"},
                                       {"n", 1},
                                       {"f", 1.5},
                                       {"b", true},
                                       {"z", nullptr}},
                                  Json::object(), Json{{"文件名", "/ü/日本語/🙂.pptx"}}};
  QString error;
  const auto back = proclist::ReadListDocument(proclist::WriteListDocument(rows), error);
  ASSERT_TRUE(back) << error.toStdString();
  ASSERT_EQ(*back, rows);
  // Sorting the members by name would put "b" first, so this shows that insertion order survives.
  EXPECT_EQ((*back)[0].begin().key(), "状态");
}

TEST(ListFileTest, EmptyListRoundTrips) {
  QString error;
  const auto back = proclist::ReadListDocument(proclist::WriteListDocument({}), error);
  // An empty list must still give a result, since no result means the document was refused.
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());
}

class MalformedListTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedListTest, IsRefused) {
  QString error;
  EXPECT_FALSE(proclist::ReadListDocument(GetParam(), error));
  EXPECT_FALSE(error.isEmpty());
}

// Each document has one defect, from text that is not JSON to a wrong header field, a row that is
// no object, or trailing text. The last uses an ordinary literal so that \xff becomes a real byte,
// which is invalid in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Documents, MalformedListTest,
    ::testing::Values(
        "", "not json", "[]", R"({"rows": []})", R"({"format": "other", "version": 1, "rows": []})",
        R"({"format": "workbench-list", "version": 2, "rows": []})",
        R"({"format": "workbench-list", "version": "1", "rows": []})",
        R"({"format": "workbench-list", "version": 1})",
        R"({"format": "workbench-list", "version": 1, "rows": {}})",
        R"({"format": "workbench-list", "version": 1, "rows": [{}, "x"]})",
        R"({"format": "workbench-list", "version": 1, "rows": [{}]} trailing)",
        "{\"format\": \"workbench-list\", \"version\": 1, \"rows\": [{\"a\": \"\xff\"}]}"));

}  // namespace
