/* Benchmark peer: the benchmark table's rows, read as freebcp's tab-separated
 * character output on standard input, written to an .xlsx file with the C
 * library libxlsxwriter in its constant-memory mode (its fastest, flat-memory
 * way). The numeric columns (int, bigint, decimal, float: the first four)
 * become number cells, every other column text, an empty field no cell; a
 * header row of the column names comes first, as in rowspill's export.
 * Usage: lxw_peer OUTPUT.xlsx < rows.txt */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

static const char *kNames[] = {"id", "big", "amount", "ratio", "name", "code",
                               "stamp", "day", "flag", "guid", "bin", "memo"};
enum { kColumns = 12, kNumeric = 4 };

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: lxw_peer OUTPUT.xlsx < rows.txt\n");
    return 2;
  }
  lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL, .use_zip64 = LXW_TRUE};
  lxw_workbook *book = workbook_new_opt(argv[1], &options);
  lxw_worksheet *sheet = workbook_add_worksheet(book, "Data");
  for (int c = 0; c < kColumns; ++c) worksheet_write_string(sheet, 0, (lxw_col_t)c, kNames[c], NULL);
  char *line = NULL;
  size_t cap = 0;
  ssize_t len;
  lxw_row_t row = 1;
  while ((len = getline(&line, &cap, stdin)) > 0) {
    if (line[len - 1] == '\n') line[--len] = '\0';
    if (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
    char *p = line;
    for (int c = 0; c < kColumns && p; ++c) {
      char *tab = strchr(p, '\t');
      if (tab) *tab = '\0';
      if (*p) {
        if (c < kNumeric)
          worksheet_write_number(sheet, row, (lxw_col_t)c, strtod(p, NULL), NULL);
        else
          worksheet_write_string(sheet, row, (lxw_col_t)c, p, NULL);
      }
      p = tab ? tab + 1 : NULL;
    }
    ++row;
  }
  free(line);
  lxw_error err = workbook_close(book);
  if (err != LXW_NO_ERROR) {
    fprintf(stderr, "libxlsxwriter: %s\n", lxw_strerror(err));
    return 1;
  }
  return 0;
}
