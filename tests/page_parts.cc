/*
 * Writes a table's expected HTML page as literal text. The head leaves table and tbody open, rows
 * go inside, and the foot closes them, so the parts join only in that order. Arguments are
 * inserted as given, with no escaping.
 */
#include "tests/page_parts.h"

std::string page_head(const std::string& heading, const std::string& column) {
  // The heading goes in twice, as title and h1. The pre style keeps runs of blanks in cells
  // visible, and class n right-aligns the numeric columns.
  return "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n"
         "<title>" +
         heading +
         "</title>\n"
         "<style>\n"
         "table.fylox { border-collapse: collapse; font-family: monospace; }\n"
         "table.fylox th, table.fylox td { padding: 0 0.5em; white-space: "
         "pre; }\n"
         "table.fylox .n { text-align: right; }\n"
         "</style>\n"
         "</head>\n"
         "<body>\n"
         "<h1>" +
         heading +
         "</h1>\n"
         "<table class=\"fylox\">\n"
         "<thead>\n"
         "<tr><th class=\"n\">#</th><th>" +
         column +
         "</th><th class=\"n\">Files</th><th class=\"n\">Bytes</th>"
         "<th class=\"n\">DLs</th></tr>\n"
         "</thead>\n"
         "<tbody>\n";
}

std::string page_row(const std::string& number, const std::string& text,
                     const std::string& files, const std::string& bytes,
                     const std::string& downloads) {
  // Cells follow the head's column order; only the text cell lacks class n.
  return "<tr><td class=\"n\">" + number + "</td><td>" + text +
         "</td><td class=\"n\">" + files + "</td><td class=\"n\">" + bytes +
         "</td><td class=\"n\">" + downloads + "</td></tr>\n";
}

std::string page_foot(const std::string& files, const std::string& bytes,
                      const std::string& downloads) {
  // The label spans the number and text columns, so 2 + 3 totals fill the five columns.
  return "</tbody>\n"
         "<tfoot>\n"
         "<tr><td colspan=\"2\">Fylox v1.1 - Quillworks</td><td class=\"n\">" +
         files + "</td><td class=\"n\">" + bytes + "</td><td class=\"n\">" +
         downloads +
         "</td></tr>\n"
         "</tfoot>\n"
         "</table>\n"
         "</body>\n"
         "</html>\n";
}
