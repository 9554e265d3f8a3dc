// The display-free rules of the kit's avatars, calendar, chips input, external links and the
// Markdown view's preparation of its text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/avatar_rules.h"
#include "ui/widgets/chips_text.h"
#include "ui/widgets/external_links.h"
#include "ui/widgets/markdown_content.h"
#include "ui/widgets/month_calendar_rules.h"
#include "ui/widgets/string_hash.h"

namespace ui {
namespace {

// Checks the kit's rule functions by calling them with fixed input and comparing the results,
// without a window or a network. Some results feed the next function: monthList supplies the
// months for the heights and page indices, and placeholderText supplies the texts from which chip
// values are worked out after an edit. Tests with a table of cases print the input of a failing
// row. Functions that need an outside answer, such as opening a link or looking up a placeholder,
// get a small lambda that supplies it.
TEST(Avatar, initialsComeFromTheFirstTwoWordsOrTheFirstWord) {
  struct Case {
    const char* name;
    const char* initials;
  } cases[] = {
      // clang-format off
      {"Anna Berger", "AB"},     {"anna maria berger", "AM"}, {"anna", "AN"},  {"a", "A"},
      {"   ", "?"},              {"", "?"},                   {"Anna  Berger", "AN"},
      {"  eva  ", "EV"},         {"ßigrid", "SSI"},           {"Łukasz Żak", "ŁŻ"},
      {"😀x y", "😀Y"},          {"😀", "😀"},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(getInitials(c.name), c.initials) << c.name;
}

TEST(Avatar, colourFollowsTheWholeNamesHash) {
  // An empty text hashes to 1, not 0.
  EXPECT_EQ(stringHash30(""), 1u);
  // The text keys' worked example: "VZ" hashes to 753989889, 753989889 mod 6 = 3.
  EXPECT_EQ(stringHash30("VZ"), 753989889u);
  // The remainder 3 selects this colour among six.
  EXPECT_EQ(nameToColor("VZ"), 0xFFFF6E40u);
  // Blanks count here, unlike in text keys.
  EXPECT_NE(stringHash30("Dunkel (OLED)"), stringHash30("Dunkel(OLED)"));
  EXPECT_EQ(nameToColor("Anna Berger"), nameToColor("Anna Berger"));
}

TEST(MonthCalendar, monthListRunsFromFirstToLastMonthInclusive) {
  // Only year and month count, so 20 November to 1 February covers four months across the new
  // year.
  const auto months = monthList({2026, 11, 20}, {2027, 2, 1});
  ASSERT_EQ(months.size(), 4u);
  EXPECT_EQ(months.front(), (CalendarDate{2026, 11, 1}));
  EXPECT_EQ(months.back(), (CalendarDate{2027, 2, 1}));
  // An end before the start still yields the first month, so the list is not empty.
  EXPECT_EQ(monthList({2026, 5, 3}, {2026, 1, 1}).size(), 1u);
  EXPECT_EQ(monthList({2026, 5, 3}, {2026, 5, 31}).size(), 1u);
}

TEST(MonthCalendar, cellsStartOnMondayAndRowsFollowTheMonth) {
  // February 2027 starts on a Monday and has 28 days: four rows. March 2025 starts on a
  // Saturday, June 2025 on a Sunday: six rows each.
  struct Case {
    CalendarDate month;
    std::size_t leadingEmpty;
    std::size_t rows;
  } cases[] = {{{2027, 2, 1}, 0, 4}, {{2025, 3, 1}, 5, 6}, {{2025, 6, 1}, 6, 6}, {{2024, 2, 1}, 3, 5}};
  for (const auto& c : cases) {
    const auto cells = cellsOf(c.month);
    // Counts the cells without a day before the 1st.
    std::size_t empty = 0;
    while (empty < cells.size() && !cells[empty]) ++empty;
    EXPECT_EQ(empty, c.leadingEmpty) << c.month.month;
    // Adding 6 rounds the division up: February 2024 has 3 blanks and 29 days, 32 cells, and 38 /
    // 7 gives 5 rows.
    EXPECT_EQ((cells.size() + 6) / 7, c.rows) << c.month.month;
    // No blanks follow the last day, so the final cell holds the month's length: 32 - 3 = 29.
    EXPECT_EQ(cells.back()->day, static_cast<int>(cells.size() - empty));
  }
}

TEST(MonthCalendar, pagerHeightIsInterpolatedBetweenNeighbouringMonths) {
  const auto months = monthList({2027, 2, 1}, {2027, 3, 1});  // four rows, then five
  // Put together by hand from months that are not neighbours, to get a jump of two rows.
  const std::vector<CalendarDate> fourThenSix{{2027, 2, 1}, {2025, 6, 1}};
  // Works backwards from the cell height: 12 + 322 = 334, and (334 - 12) / 7 / 1.15 gives 40
  // again.
  const double width = 12 + 7 * 1.15 * 40;  // cells 40 high
  // Four rows of 40 with three gaps of 2 make 166.
  EXPECT_DOUBLE_EQ(heightOf(months, 0, width), 4 * 40 + 3 * 2);
  // Halfway between 166 for four rows and 250 for six lies 208, which equals five rows with four
  // gaps.
  EXPECT_DOUBLE_EQ(pagerHeight(fourThenSix, 0.5, width), 5 * 40 + 4 * 2);
  EXPECT_DOUBLE_EQ(pagerHeight(fourThenSix, 1.0, width), 6 * 40 + 5 * 2);
  // An index past the end counts as the last month.
  EXPECT_DOUBLE_EQ(heightOf(months, 7, width), heightOf(months, 1, width));
}

TEST(MonthCalendar, pageIndexAndTitleFollowTheSwipePastTheMiddle) {
  const auto months = monthList({2026, 1, 1}, {2026, 12, 1});
  EXPECT_EQ(initialPage(months, {2026, 3, 14}), 2);
  // A date outside the list opens the first page.
  EXPECT_EQ(initialPage(months, {2030, 3, 14}), 0);
  EXPECT_EQ(currentIndex(2.49, 12), 2);
  // The title changes exactly at the middle of a swipe, since 2.5 rounds up.
  EXPECT_EQ(currentIndex(2.5, 12), 3);
  // Swiping beyond either end is clamped to 0 or to the last index, 11.
  EXPECT_EQ(currentIndex(-0.7, 12), 0);
  EXPECT_EQ(currentIndex(14.0, 12), 11);
  EXPECT_EQ(monthTitle({2026, 12, 1}, "de"), "Dezember 2026");
  EXPECT_EQ(monthTitle({2026, 3, 1}, "en"), "March 2026");
  // Croatian writes the month in lower case and puts a full stop after the year.
  EXPECT_EQ(monthTitle({2026, 3, 1}, "hr"), "ožujak 2026.");
}

TEST(ChipsInput, placeholdersHoldMoreThanSixteenChips) {
  // Each chip is a single character in the text, so 40 chips take 40 characters.
  const std::u32string text = placeholderText(40);
  EXPECT_EQ(text.size(), 40u);
  const auto found = placeholdersWithIndices(text);
  ASSERT_EQ(found.size(), 40u);
  EXPECT_EQ(found.at(chipPlaceholder(39)), 39u);
  std::u32string edited = text;
  edited.erase(20, 1);
  std::vector<int> values(40);
  for (int i = 0; i < 40; ++i) values[static_cast<std::size_t>(i)] = i;
  // Compares the texts before and after the edit and drops the values whose placeholder has gone.
  const auto after = valuesAfterEdit(values, text, edited);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->size(), 39u);
  // With value 20 removed, the later ones move up by one and 21 takes its place.
  EXPECT_EQ((*after)[20], 21);
}

TEST(ChipsInput, deletingAChipReportsTheRestAndSelectionChangesReportNothing) {
  const std::vector<std::string> values{"Wien", "Graz"};
  const std::u32string before = placeholderText(2) + U"Li";
  std::u32string afterBackspace = before;
  // Removes the second placeholder, as Backspace right behind the chips would; the typed "Li"
  // stays.
  afterBackspace.erase(1, 1);
  EXPECT_EQ(valuesAfterEdit(values, before, afterBackspace), (std::vector<std::string>{"Wien"}));
  EXPECT_EQ(textWithoutReplacements(afterBackspace), U"Li");
  // Equal texts give no result at all, which differs from an empty list of values.
  EXPECT_FALSE(valuesAfterEdit(values, before, before));
  // A stale placeholder beyond the values is skipped.
  EXPECT_EQ(valuesAfterEdit(values, placeholderText(3), placeholderText(2)), values);
}

TEST(ChipsInput, insertionIndexIsTheFirstChipAtOrAfterTheCursor) {
  // The chips sit at positions 0 and 3 with the letters between them, and the text ends at 4.
  const std::u32string text = chipPlaceholder(0) + std::u32string(U"ab") + chipPlaceholder(1);
  EXPECT_EQ(insertionIndex(text, 3, 2), 1u);  // right before the second chip
  EXPECT_EQ(insertionIndex(text, 0, 2), 0u);
  EXPECT_EQ(insertionIndex(text, 4, 2), 2u);  // at the end
  // With no chips the only possible index is 0.
  EXPECT_EQ(insertionIndex(U"abc", 1, 0), 0u);
}

TEST(ExternalLinks, mapsSearchWritesShortestRoundTripNumbers) {
  // Whole numbers keep one decimal, so 48 is written as 48.0.
  EXPECT_EQ(buildUniversalMapsUrl("https://127.0.0.1:9", 48, 16), "https://127.0.0.1:9/maps/search/?api=1&query=48.0,16.0");
  EXPECT_EQ(buildUniversalMapsUrl("https://m.test", 48.2, -16.3725),
            "https://m.test/maps/search/?api=1&query=48.2,-16.3725");
  // This sum is not exactly 0.3 as a double, and it takes 17 significant digits to read the same
  // value back.
  EXPECT_EQ(buildUniversalMapsUrl("https://m.test", 0.1 + 0.2, 0),
            "https://m.test/maps/search/?api=1&query=0.30000000000000004,0.0");
}

TEST(ExternalLinks, linksWithoutKnownSchemeGetHttpsAndFailuresAreReported) {
  struct Case {
    const char* link;
    const char* completed;
  } cases[] = {{"example.at/a", "https://example.at/a"},
               // clang-format off
               {"tel:+43123", "tel:+43123"},
               {"mailto:a@b.at", "mailto:a@b.at"},
               {"HTTPS://x.at", "HTTPS://x.at"},
               {"http://x.at", "http://x.at"},
               // clang-format on
               {"file:///etc/passwd", "https://file:///etc/passwd"}};
  for (const auto& c : cases) EXPECT_EQ(completedExternalLink(c.link), c.completed) << c.link;

  std::vector<std::string> opened;
  std::vector<std::string> failures;
  // Records the address and calls done at once, reporting failure for a single address.
  auto open = [&opened](const std::string& url, std::function<void(bool)> done) {
    opened.push_back(url);
    done(url != "https://kaputt");
  };
  // An empty link is neither opened nor reported, so four calls leave three opened addresses.
  launchExternalUrl("", open, [&failures](const std::string& m) { failures.push_back(m); });
  launchExternalUrl("x.at", open, [&failures](const std::string& m) { failures.push_back(m); });
  launchExternalUrl("kaputt", open, [&failures](const std::string& m) { failures.push_back(m); });
  launchExternalUrl("kaputt", open, nullptr);  // the screen is gone: nothing shows
  EXPECT_EQ(opened, (std::vector<std::string>{"https://x.at", "https://kaputt", "https://kaputt"}));
  // Only one message for two failed openings, because the last call passed no reporter.
  EXPECT_EQ(failures, (std::vector<std::string>{"Konnte https://kaputt nicht öffnen."}));
}

TEST(MarkdownContent, toDoLinesDisappearWithTheirLineEnd) {
  EXPECT_EQ(dropToDoLines("a\n#ToDo Bild\nb\nx #ToDo\n#todo bleibt"), "a\nb\n#todo bleibt");
  EXPECT_EQ(dropToDoLines("#ToDo"), "");
  // The empty line before the marker belongs to the text and is kept.
  EXPECT_EQ(dropToDoLines("a\n\n#ToDo\n"), "a\n\n");
}

TEST(MarkdownContent, knownPlaceholdersAreReplacedOthersStay) {
  // Returning nullopt marks a name as unknown; its text then stays, percent signs included.
  auto valueOf = [](std::string_view name) -> std::optional<std::string> {
    if (name == "learning_algo_time") return "30";
    return std::nullopt;
  };
  EXPECT_EQ(replacePlaceholders("In %learning_algo_time% Tagen, %unknown% und 50% mehr", valueOf),
            "In 30 Tagen, %unknown% und 50% mehr");
  // The percent sign that closes the first placeholder is not taken as the opening of the second.
  EXPECT_EQ(replacePlaceholders("%learning_algo_time%%learning_algo_time%", valueOf), "3030");
  EXPECT_EQ(replacePlaceholders("%lärm%", valueOf), "%lärm%");
}

TEST(MarkdownContent, embedsAreFoundOnOneLineWithTheShortestContent) {
  // Content ends at the first closing tag; reaching for the last one would join both embeds into
  // one.
  const auto pieces = splitEmbeds(
      "Vor <tavik-widget> learning_algo_time ,x</tavik-widget> mitte <tavik-widget>grade_card</tavik-widget>");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "Vor ");
  ASSERT_TRUE(pieces[1].embed);
  EXPECT_EQ(pieces[1].embed->name, "learning_algo_time");
  // The content is split at the comma and the items keep their blanks, while the name is the first
  // item trimmed.
  EXPECT_EQ(pieces[1].embed->items, (std::vector<std::string>{" learning_algo_time ", "x"}));
  EXPECT_EQ(pieces[2].text, " mitte ");
  EXPECT_EQ(pieces[3].embed->name, "grade_card");

  // An embed broken over two lines is not recognised, so the whole text comes back as one piece.
  const auto split = splitEmbeds("<tavik-widget>grade_card\n</tavik-widget>");
  ASSERT_EQ(split.size(), 1u);
  EXPECT_FALSE(split[0].embed);
  EXPECT_FALSE(splitEmbeds("<TAVIK-WIDGET>grade_card</TAVIK-WIDGET>")[0].embed);
}

// Article texts come from the server: an unclosed placeholder or embed of any length is text.
TEST(MarkdownContent, longUnclosedPlaceholdersAndEmbedsStayText) {
  auto valueOf = [](std::string_view name) -> std::optional<std::string> {
    if (name == "x") return "30";
    return std::nullopt;
  };
  // The large sizes expose any search that scans to the end again from each opening: a million
  // characters hold 71,429 opening tags.
  for (std::size_t n : {10u, 1'000u, 50'000u, 1'000'000u}) {
    const std::string open = "%" + std::string(n, 'a');
    EXPECT_EQ(replacePlaceholders(open, valueOf), open) << n;
    const std::string percents(n, '%');
    EXPECT_EQ(replacePlaceholders(percents, valueOf), percents) << n;
    std::string known;
    while (known.size() < n) known += "%x%";
    // Each "%x%" shrinks from three characters to two: for n = 10 the text has 12 characters and
    // the result 8.
    EXPECT_EQ(replacePlaceholders(known, valueOf).size(), known.size() / 3 * 2) << n;

    for (const std::string& text : {"<tavik-widget>" + std::string(n, 'a'), [n] {
                                      std::string openings;
                                      while (openings.size() < n) openings += "<tavik-widget>";
                                      // The line break keeps the closing tag from matching any of
                                      // the openings.
                                      return openings + "\n</tavik-widget>";
                                    }()}) {
      const auto pieces = splitEmbeds(text);
      ASSERT_EQ(pieces.size(), 1u) << n;
      EXPECT_FALSE(pieces[0].embed);
      EXPECT_EQ(pieces[0].text, text);
    }
    // The same length with a closing tag is an embed, so length alone does not decide.
    const auto embed = splitEmbeds("<tavik-widget>" + std::string(n, 'a') + "</tavik-widget>");
    ASSERT_EQ(embed.size(), 1u);
    ASSERT_TRUE(embed[0].embed);
    EXPECT_EQ(embed[0].embed->name.size(), n);
  }
}

TEST(MarkdownContent, imageAddressesDispatchToArticleVideoOrPicture) {
  EXPECT_EQ(imageKindOf("help://getting-started/intro.md"), MarkdownImageKind::articleLink);
  // The extension is read without the query and in any letter case.
  EXPECT_EQ(imageKindOf("https://cdn.test/clip.MP4?t=3"), MarkdownImageKind::video);
  EXPECT_EQ(imageKindOf("https://cdn.test/bild.png?width=3"), MarkdownImageKind::picture);
  EXPECT_EQ(imageKindOf("https://cdn.test/mp4.png"), MarkdownImageKind::picture);
  // The scheme and the extension are removed and the rest is lower-cased.
  EXPECT_EQ(articleIdOf("help://Getting-Started/intro.md"), "getting-started/intro");
}

TEST(MarkdownContent, pictureOptionsComeFromTheQueryWhichIsDropped) {
  const auto picture = pictureOf("https://cdn.test/a.png?width=200&height=100&align=LEFT&clickable=False");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->address, "https://cdn.test/a.png");
  EXPECT_FALSE(picture->fromAssets);
  EXPECT_EQ(picture->align, ImageAlign::left);
  EXPECT_EQ(picture->width, 200.0);
  EXPECT_EQ(picture->height, 100.0);
  EXPECT_FALSE(picture->clickable);
  // The tag is the hash of the address without its query, so display options do not change it.
  EXPECT_EQ(picture->heroTag, std::to_string(stringHash30("https://cdn.test/a.png")));

  // A width that is not a number is ignored, and "nein" does not switch clicking off.
  const auto plain = pictureOf("https://cdn.test/b.png?width=breit&clickable=nein");
  EXPECT_EQ(plain->align, ImageAlign::center);
  EXPECT_FALSE(plain->width);
  EXPECT_TRUE(plain->clickable);
}

TEST(MarkdownContent, assetPicturesResolveOnlyInsideTheBundle) {
  // A missing path means the address is refused. Percent escapes are decoded, so %2e%2e is refused
  // like a plain "..", while %20 becomes a blank. Letters are lower-cased and double slashes
  // merged.
  struct Case {
    const char* address;
    std::optional<std::string> path;
  } cases[] = {
      {"assets://Images//help/bild.png?align=right", "images/help/bild.png"},
      {"assets://images/a%20b.png", "images/a b.png"},
      {"assets://images/../../etc/passwd", std::nullopt},
      {"assets://images/%2e%2e/%2e%2e/etc/passwd", std::nullopt},
      {"assets://images/a\\..\\b.png", std::nullopt},
      {"assets:///etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto picture = pictureOf(c.address);
    // Turns a refused picture into an empty optional, so that one comparison covers both outcomes.
    EXPECT_EQ(picture ? std::optional<std::string>(picture->address) : std::nullopt, c.path) << c.address;
    if (picture) {
      EXPECT_TRUE(picture->fromAssets);
    }
  }
}

TEST(MarkdownContent, onlyWebVideoAddressesReachThePlayer) {
  EXPECT_EQ(playableVideoAddress("https://cdn.test/v.mp4?token=a"), "https://cdn.test/v.mp4?token=a");
  EXPECT_EQ(playableVideoAddress("HTTP://cdn.test/v.mp4"), "HTTP://cdn.test/v.mp4");
  for (const char* refused : {"file:///home/x/v.mp4", "assets://videos/v.mp4", "rtmp://x/v.mp4", "v.mp4", "ytdl://x.mp4"})
    EXPECT_FALSE(playableVideoAddress(refused)) << refused;
}

}  // namespace
}  // namespace ui
