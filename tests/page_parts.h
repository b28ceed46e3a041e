#ifndef FYLOX_TESTS_PAGE_PARTS_H_
#define FYLOX_TESTS_PAGE_PARTS_H_

#include <string>

/// The web page of a table, written out by hand in its three parts, each
/// given its texts as they must appear (glyphs and references already).

/// Up to and including `<tbody>`: the page's heading and its text column's.
std::string page_head(const std::string& heading, const std::string& column);

/// A row of the body.
std::string page_row(const std::string& number, const std::string& text,
                     const std::string& files, const std::string& bytes,
                     const std::string& downloads);

/// From `</tbody>` to the end: the totals.
std::string page_foot(const std::string& files, const std::string& bytes,
                      const std::string& downloads);

#endif  // FYLOX_TESTS_PAGE_PARTS_H_
