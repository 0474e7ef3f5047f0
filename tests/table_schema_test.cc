// A table's Column list and what comes from it: the lists the data file, the
// page and the command line read, and the entry prompts.
#include <gtest/gtest.h>

#include "framework/profile.h"
#include "table/dataset.h"

namespace korveda {
namespace {

// Texts and amounts interleaved on purpose: each is counted among its own kind.
const std::vector<Column> kMixed = {
    {.key = "ref", .heading = "Ref ", .width = 3, .prompt = "Reference", .sort_letter = 'R'},
    {.key = "cost", .heading = "   Cost", .width = 7, .prompt = "Cost", .kind = ColumnKind::Amount},
    {.key = "task", .heading = "Task      ", .width = 9, .prompt = "Task", .sort_letter = 'T'},
    {.key = "done", .heading = "%  ", .width = 3, .prompt = "%", .kind = ColumnKind::Percent, .entry_width = 1},
    {.key = "paid", .heading = "   Paid", .width = 7, .prompt = "Paid", .kind = ColumnKind::Amount},
    {.key = "grid", .width = 2, .kind = ColumnKind::Cell},
};

TEST(TableSchema, TheColumnsGiveEveryListTheTableAndTheCommandLineRead) {
  TableSchema schema;
  schema.SetColumns(kMixed);
  EXPECT_EQ(schema.text_widths, (std::vector<int>{3, 9, 3}));
  EXPECT_EQ(schema.amount_count, 2);
  EXPECT_EQ(schema.cell_width, 2);
  EXPECT_EQ(schema.column_keys, (std::vector<std::string_view>{"ref", "cost", "task", "done", "paid"}));
  EXPECT_EQ(schema.headings, (std::vector<std::string_view>{"Ref ", "   Cost", "Task      ", "%  ", "   Paid"}));
  ASSERT_EQ(schema.sort_columns.size(), 2u);
  EXPECT_EQ(schema.sort_columns[0].key, 'R');
  EXPECT_EQ(schema.sort_columns[0].field, 0u);
  EXPECT_EQ(schema.sort_columns[1].key, 'T');
  EXPECT_EQ(schema.sort_columns[1].field, 1u);
  EXPECT_EQ(schema.sort_key_width, 9);
  // Set again, nothing of the first list stays.
  schema.SetColumns({kMixed[0]});
  EXPECT_EQ(schema.text_widths, (std::vector<int>{3}));
  EXPECT_EQ(schema.amount_count, 0);
  EXPECT_EQ(schema.sort_key_width, 3);
}

TEST(TableSchema, AColumnsPromptPutsItsEntryInItsOwnField) {
  const FieldPrompt task = ColumnPrompt(kMixed, 2);
  EXPECT_EQ(task.prompt.label, "Task");
  EXPECT_EQ(task.prompt.length, 9u);
  EXPECT_EQ(task.text_field, 1u);
  EXPECT_FALSE(task.store);

  const FieldPrompt done = ColumnPrompt(kMixed, 3);
  EXPECT_EQ(done.prompt.length, 1u) << "the entry width, not the column's";
  EXPECT_EQ(done.text_field, 2u);

  const FieldPrompt paid = ColumnPrompt(kMixed, 4);
  EXPECT_EQ(paid.prompt.length, 7u);
  EXPECT_EQ(paid.prompt.uncounted, ",");
  EXPECT_FALSE(paid.text_field);
  ASSERT_TRUE(paid.store);
  Row row;
  row.amount = {0, 0};
  paid.store(row, "1,250");
  EXPECT_EQ(row.amount, (std::vector<double>{0, 1250}));
}

}  // namespace
}  // namespace korveda
