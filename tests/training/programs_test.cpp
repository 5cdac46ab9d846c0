// Member programs and templates: saving, listing, status, deleting and ticking cells off.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "members/member_fixture.hpp"
#include "support/scoped_state.hpp"
#include "system/text.hpp"

namespace zarvo::testing {
namespace {

// Helpers for running program commands through the app and then looking at the rows they leave
// behind. The commands run as the admin unless a test passes or sets another token, so a test
// about permissions has to name its user explicitly.
class ProgramsTest : public MemberFixture {
protected:
    // A week pattern of days holding these many exercises each, as the editor writes it.
    static std::string week_pattern(const std::vector<int>& exercises_by_day, const std::string& padding = "") {
        // Made an array from the start, because a default Json value is null and a pattern of zero
        // days would then be written as null instead of an empty list.
        Json days = Json::array();
        for (const int exercises : exercises_by_day) {
            // The exercise list is present even for a count of 0, so a rest day is written as an
            // empty list and not as a missing key.
            Json day{{"day", "Saturday"}, {"title", "Legs"}, {"exercises", Json::array()}};
            for (int i = 0; i < exercises; ++i) {
                day["exercises"].push_back({{"name", "Squat " + std::to_string(i)}, {"sets", "3×12"}});
            }
            days.push_back(day);
        }
        Json document{{"days", days}, {"meals", Json::array()}, {"tips", Json::array()}};
        // The key is left out when there is no padding, so a padded document is longer than the
        // plain one by exactly the key, its punctuation and the padding. The size test relies on
        // that difference.
        if (!padding.empty()) document["notes"] = padding;
        return document.dump();
    }

    static Json program(const std::string& title, const std::vector<int>& exercises_by_day, std::int64_t weeks,
                        Json extra = Json::object()) {
        Json record{{"title", title}, {"weeks", weeks}, {"data", week_pattern(exercises_by_day)}};
        // The extra fields are merged last and win over the defaults. A test can therefore add a
        // key such as "id" or "memberId", or replace "data" or "title" with a bad value while the
        // rest of the record stays valid.
        record.update(extra);
        return record;
    }

    // Returns the id the command answers with, which for an update is the id that was sent and for
    // a creation is a new one.
    std::string save(const Json& record, const std::string& token = "") {
        return app.ok("save_program", {{"token", token.empty() ? admin : token}, {"program", record}})
            .get<std::string>();
    }
    std::string save_error(const Json& record, const std::string& token = "") {
        return app.error("save_program", {{"token", token.empty() ? admin : token}, {"program", record}});
    }

    // Weeks are counted from 1, days and exercises from 0. The default for the extra fields is a
    // null Json, not an empty object.
    Json tick_args(const std::string& id, std::int64_t week, std::int64_t day, std::int64_t ex, Json extra = {}) {
        Json args{{"token", admin}, {"programId", id}, {"week", week}, {"day", day}, {"ex", ex}, {"done", true}};
        // Merging a null value would throw, so the default is skipped here. Extra fields that are
        // given carry the effort: weight, reps and note.
        if (extra.is_object()) args.update(extra);
        return args;
    }

    Json detail(const std::string& id) { return app.ok("get_program", {{"token", admin}, {"id", id}}); }
    // Takes the filters by value and adds the token to its own copy, so the caller's object is
    // left alone.
    Json list(Json extra = Json::object()) {
        extra["token"] = admin;
        return app.ok("get_programs", extra);
    }

    // The ticks of one program as "week/day/exercise " groups. Sorting by all three columns makes
    // the text independent of the order in which the cells were ticked, so tests can compare it
    // with a literal.
    std::string cells_of(const std::string& id) {
        // The mutex is not recursive, so a caller must not already hold the database lock. It is
        // released when the function returns.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement rows = app.db().prepare(
            "SELECT week, day, ex FROM program_checks WHERE program_id = ?1 ORDER BY week, day, ex");
        rows.bind_all(id);
        std::string cells;
        while (rows.step()) {
            cells += std::to_string(rows.int64(0)) + "/" + std::to_string(rows.int64(1)) + "/" +
                     std::to_string(rows.int64(2)) + " ";
        }
        return cells;
    }

    // Everything a program command could have written, in one line to compare.
    std::string written() {
        std::string state;
        // Counts show added or removed rows, and the sums of times and weeks show rows changed in
        // place. A refused command has to leave all of them as they were.
        for (const char* sql : {"SELECT COUNT(*) FROM member_programs", "SELECT COUNT(*) FROM program_checks",
                                "SELECT COUNT(*) FROM audit_logs", "SELECT COALESCE(SUM(updated_at), 0) FROM member_programs",
                                "SELECT COALESCE(SUM(done_at), 0) FROM program_checks",
                                "SELECT COALESCE(SUM(weeks), 0) FROM member_programs"}) {
            state += std::to_string(count(sql)) + " ";
        }
        // The condition compares the bound value with itself, which holds for any value but null,
        // so it uses up the argument without filtering out rows.
        return state + text("SELECT group_concat(status || title, ',') FROM member_programs WHERE ?1 = ?1", "");
    }

    // Puts a program at a chosen moment. Setting a tiny value such as 1 lets a test show that a
    // later command stamped the row, without waiting for the clock to move on.
    void set_updated_at(const std::string& id, std::int64_t at) {
        exec("UPDATE member_programs SET updated_at = ?1 WHERE id = ?2", at, id);
    }
};

// The title has plain spaces around it and a no-break space at the end, and both kinds must go,
// while the notes keep their outer spaces. The null id must be taken as a new program.
TEST_F(ProgramsTest, ANewProgramIsStoredTrimmedActiveAndAudited) {
    add_simple_member("M1");
    const std::string id = save(program("  Push pull legs \u00A0", {5, 4, 0}, 4,
                                        {{"id", nullptr},
                                         {"memberId", "M1"},
                                         {"goal", "muscle_gain"},
                                         {"startDate", "2025-03-01"},
                                         {"notes", " keep the notes as typed "}}));
    EXPECT_EQ(id.size(), 36u);

    const Json stored = detail(id);
    EXPECT_EQ(stored["title"], "Push pull legs");
    EXPECT_EQ(stored["memberName"], "Member M1");
    EXPECT_EQ(stored["memberPhone"], "01000000000");
    EXPECT_EQ(stored["status"], "active");
    EXPECT_EQ(stored["isTemplate"], false);
    EXPECT_EQ(stored["notes"], " keep the notes as typed ");
    EXPECT_TRUE(stored["level"].is_null());
    EXPECT_TRUE(stored["trainerId"].is_null());
    // The stored week pattern is compared as text, so it must come back exactly as it was sent,
    // not merely as an equal document.
    EXPECT_EQ(stored["data"], week_pattern({5, 4, 0}));
    EXPECT_EQ(stored["createdAt"], stored["updatedAt"]);
    EXPECT_EQ(stored["checks"], Json::array());
    EXPECT_EQ(text("SELECT created_by FROM member_programs WHERE id = ?1", id), user_id_of(app, admin));
    // The audit entry carries the trimmed title, so it matches what is stored rather than what was
    // typed.
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'create_program' AND resource_type = 'workouts' "
                   "AND resource_id = ?1",
                   id),
              "Push pull legs");

    const Json listed = list({{"memberId", "M1"}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["totalItems"], 36);  // 4 weeks × (5 + 4 + 0)
    EXPECT_EQ(listed[0]["doneItems"], 0);
    EXPECT_TRUE(listed[0]["lastDoneAt"].is_null());
    // A listing leaves the week pattern out, so a caller sees the size of a program through its
    // item totals alone.
    EXPECT_FALSE(listed[0].contains("data"));
}

TEST_F(ProgramsTest, WeeksAreKeptWithinOneToFiftyTwo) {
    // Pairs of the weeks sent and the weeks kept: 0 and -3 are raised to 1, 60 is lowered to 52,
    // and the two limits themselves pass unchanged.
    const std::pair<std::int64_t, std::int64_t> weeks[] = {{0, 1}, {-3, 1}, {1, 1}, {52, 52}, {60, 52}};
    for (const auto& [given, stored] : weeks) {
        SCOPED_TRACE(given);
        const std::string id = save(program("Plan", {2}, given));
        EXPECT_EQ(detail(id)["weeks"], stored);
        // The same number is sent again with the id, because an update must apply the limits just
        // as a creation does.
        save(program("Plan", {2}, given, {{"id", id}}));
        EXPECT_EQ(detail(id)["weeks"], stored);
    }
}

TEST_F(ProgramsTest, ABlankTitleOrADocumentWithoutAWeekPatternIsRefused) {
    const std::string id = save(program("Plan", {2}, 4));
    const std::string padded = week_pattern({2}, "");
    // The filler is what remains of 400,000 bytes after the plain document and the 11 bytes of the
    // notes key with its comma, colon and quotes. The assertion below checks this sum before the
    // test relies on it.
    const std::string filler(400'000 - padded.size() - std::string(R"(,"notes":"")").size(), 'x');
    const std::string at_bound = week_pattern({2}, filler);
    ASSERT_EQ(at_bound.size(), 400'000u);
    // Exactly 400,000 bytes is still accepted. The last refusal in the table adds one more byte
    // and must fail, so the two together pin the limit down.
    EXPECT_EQ(save(program("Plan", {2}, 4, {{"data", at_bound}})).size(), 36u);

    // A change merged over an otherwise valid program, and the message it must bring. With just
    // one field wrong, the message can't come from another check.
    struct Refusal {
        Json change;
        std::string error;
    };
    const Refusal refusals[] = {
        {{{"title", " \t\u3000 "}}, "Enter the program name"},
        {{{"data", "not json"}}, "Invalid program data"},
        {{{"data", "null"}}, "Invalid program data"},
        {{{"data", "5"}}, "Invalid program data"},
        {{{"data", "[]"}}, "Invalid program data"},
        {{{"data", R"({"meals":[]})"}}, "Invalid program data"},
        {{{"data", R"({"days":{"0":{"exercises":[]}}})"}}, "Invalid program data"},
        {{{"data", R"({"days":[{"exercises":[1,]}]})"}}, "Invalid program data"},
        {{{"data", week_pattern({2}, filler + "x")}}, "Invalid program data"},
    };
    for (const Refusal& refusal : refusals) {
        // Cut short because one of the changes carries a document of over 400,000 bytes, which
        // would flood the failure output.
        SCOPED_TRACE(refusal.change.dump().substr(0, 80));
        // Each change is tried as a creation and as an update of the existing program, since a
        // check made on one path alone would let the other overwrite good data.
        for (const bool update : {false, true}) {
            Json record = program("Plan", {2}, 4, refusal.change);
            if (update) record["id"] = id;
            const std::string before = written();
            EXPECT_EQ(save_error(record), refusal.error);
            EXPECT_EQ(written(), before);
        }
    }
    // Absent is "not a template"; null is not a boolean.
    EXPECT_EQ(save_error(program("Plan", {2}, 4, {{"isTemplate", nullptr}})),
              "invalid args `program` for command `save_program`: invalid type: null, expected a boolean");
}

TEST_F(ProgramsTest, ASaveWithAnUnknownIdCreatesUnderAFreshIdAndNeedsCreate) {
    // One user may create but not edit and the other may edit but not create, so each refusal
    // below shows which permission the save asked for.
    const std::string creator = sign_in_with_keys(app, admin, {"workouts:create", "workouts:view"});
    const std::string editor = sign_in_with_keys(app, admin, {"workouts:edit", "workouts:view"});

    // An id that matches no program is not adopted: the save becomes a creation, the answer is a
    // new id, and no row appears under the one that was sent.
    const std::string id = save(program("Plan", {1}, 4, {{"id", "ghost"}}), creator);
    EXPECT_NE(id, "ghost");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM member_programs WHERE id = 'ghost'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'create_program' AND resource_id = ?1", id), 1);

    // The permission follows from whether the id exists, not from whether one was sent. With an
    // unknown id the editor lacks the right to create, and with a known id the creator lacks the
    // right to edit.
    EXPECT_EQ(save_error(program("Plan", {1}, 4, {{"id", "ghost"}}), editor), "PERMISSION_DENIED:workouts:create");
    EXPECT_EQ(save_error(program("Plan", {1}, 4, {{"id", id}}), creator), "PERMISSION_DENIED:workouts:edit");
    EXPECT_EQ(save(program("Renamed", {1}, 4, {{"id", id}}), editor), id);
    // One creation, two refusals and one rename leave a single row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM member_programs"), 1);
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'update_program' AND resource_id = ?1", id),
              "Renamed");
}

TEST_F(ProgramsTest, AnUpdateKeepsStatusAndAuthorAndDropsTicksTheNewShapeLacks) {
    const std::string id = save(program("Plan", {5, 5, 5}, 8));
    app.ok("set_program_status", {{"token", admin}, {"id", id}, {"status", "paused"}});
    const Json before = detail(id);
    // Nine ticks that all fit the first shape. Under the second, 8/0/0 and 7/1/1 lose their week,
    // 6/2/4 and 1/2/0 lose their day, and 1/0/4 and 2/0/3 lose their exercise. That leaves 1/0/2,
    // 6/1/4 and 2/1/3.
    for (const auto& [week, day, ex] : std::vector<std::tuple<int, int, int>>{
             {8, 0, 0}, {7, 1, 1}, {6, 2, 4}, {1, 2, 0}, {1, 0, 4}, {2, 0, 3}, {1, 0, 2}, {6, 1, 4}, {2, 1, 3}}) {
        app.ok("toggle_program_check", tick_args(id, week, day, ex));
    }

    // 8 → 6 weeks, 3 → 2 days, day 0 from 5 to 3 exercises; day 1 keeps its 5.
    const std::string editor = sign_in_with_keys(app, admin, {"workouts:edit"});
    // Saved by a different user than the one who created it, so the check of created_by further
    // down would notice an update that replaced the author.
    save(program("Plan", {3, 5}, 6, {{"id", id}, {"isTemplate", true}}), editor);
    EXPECT_EQ(cells_of(id), "1/0/2 2/1/3 6/1/4 ");

    const Json after = detail(id);
    EXPECT_EQ(after["status"], "paused");
    EXPECT_EQ(after["createdAt"], before["createdAt"]);
    EXPECT_EQ(after["isTemplate"], true);
    EXPECT_EQ(text("SELECT created_by FROM member_programs WHERE id = ?1", id), user_id_of(app, admin));

    // A pattern without days keeps no tick at all.
    save(program("Plan", {}, 6, {{"id", id}}));
    // An empty day list is a valid pattern, so this save succeeds and the three ticks that were
    // left no longer point at anything.
    EXPECT_EQ(cells_of(id), "");
}

TEST_F(ProgramsTest, TickingTwiceKeepsTheFirstUserAndTheLatestEffort) {
    const std::string id = save(program("Plan", {3}, 4));
    // Taken after the save, which writes an entry of its own. From here on the test ticks and
    // unticks, and the total must not move.
    const std::int64_t audits = count("SELECT COUNT(*) FROM audit_logs");
    // This key alone is enough to tick a cell, although the refusal at the end of the test names
    // workouts:edit.
    const std::string trainer = sign_in_with_keys(app, admin, {"progress:create"});
    Json first = tick_args(id, 2, 0, 1, {{"weight", 40}, {"reps", "12"}, {"note", "easy"}});
    first["token"] = trainer;
    app.ok("toggle_program_check", first);
    set_updated_at(id, 1);
    // Both times are pushed far into the past so that the second tick has to write newer ones for
    // the checks below to hold.
    exec("UPDATE program_checks SET done_at = 5");

    // The admin ticks the same cell without a note. The effort is replaced as a whole, so the
    // earlier "easy" becomes null instead of lingering beside the new weight, while the row still
    // belongs to the trainer who ticked first.
    app.ok("toggle_program_check", tick_args(id, 2, 0, 1, {{"weight", 42.5}, {"reps", "10"}}));
    const Json checks = detail(id)["checks"];
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["week"], 2);
    EXPECT_EQ(checks[0]["weight"], 42.5);
    EXPECT_EQ(checks[0]["reps"], "10");
    EXPECT_TRUE(checks[0]["note"].is_null());
    EXPECT_GT(checks[0]["doneAt"].get<std::int64_t>(), 5);
    EXPECT_EQ(text("SELECT user_id FROM program_checks WHERE program_id = ?1", id), user_id_of(app, trainer));
    EXPECT_GT(count("SELECT updated_at FROM member_programs WHERE id = ?1", id), 1);

    const Json summary = list()[0];
    // One cell ticked twice counts as one item done, out of 4 weeks × 3 exercises.
    EXPECT_EQ(summary["doneItems"], 1);
    EXPECT_EQ(summary["lastDoneAt"], checks[0]["doneAt"]);
    EXPECT_EQ(summary["totalItems"], 12);

    Json untick = tick_args(id, 2, 0, 1);
    untick["done"] = false;
    // Set back once more, because removing a tick must also count as a change to the program.
    set_updated_at(id, 1);
    app.ok("toggle_program_check", untick);
    EXPECT_EQ(cells_of(id), "");
    EXPECT_GT(count("SELECT updated_at FROM member_programs WHERE id = ?1", id), 1);
    app.ok("toggle_program_check", untick);  // a cell without a tick unticks quietly
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audits);

    const std::string viewer = sign_in_with_keys(app, admin, {"workouts:view"});
    untick["token"] = viewer;
    EXPECT_EQ(app.error("toggle_program_check", untick), "PERMISSION_DENIED:workouts:edit");
}

TEST_F(ProgramsTest, RepsAndNoteAreCutByCharactersNotBytes) {
    const std::string id = save(program("Plan", {1}, 1));
    std::string reps;
    for (int i = 0; i < 25; ++i) reps += "عش";  // 50 characters of two bytes each
    std::string note(199, 'n');
    // The emoji straddles a cut made at 200 bytes, since it takes up bytes 200 to 203. Cutting by
    // characters keeps it whole and drops just the letters after it.
    note += "😀";  // the 200th character is four bytes
    note += std::string(50, 'z');
    app.ok("toggle_program_check", tick_args(id, 1, 0, 0, {{"reps", reps}, {"note", note}}));

    const Json check = detail(id)["checks"][0];
    const std::string stored_reps = check["reps"];
    // The 50 characters take 100 bytes and the limit is 40 characters, so the first 80 bytes
    // remain. A limit of 40 bytes would have left 20 characters.
    EXPECT_EQ(stored_reps, reps.substr(0, 80));
    EXPECT_EQ(utf8_length(stored_reps), 40u);
    EXPECT_EQ(sanitize_utf8(stored_reps), stored_reps);
    const std::string stored_note = check["note"];
    EXPECT_EQ(stored_note, std::string(199, 'n') + "😀");
    EXPECT_EQ(utf8_length(stored_note), 200u);

    // Short texts and blanks are kept as typed.
    app.ok("toggle_program_check", tick_args(id, 1, 0, 0, {{"reps", " 8 "}, {"note", ""}}));
    EXPECT_EQ(detail(id)["checks"][0]["reps"], " 8 ");
    EXPECT_EQ(detail(id)["checks"][0]["note"], "");
}

TEST_F(ProgramsTest, ATickOutsideTheProgramIsRefusedAndWritesNothing) {
    const std::string id = save(program("Plan", {5, 0, 2}, 4));
    // Four weeks run from 1 to 4 and three days from 0 to 2. Cells 1/0/5 and 1/2/2 are one past
    // the last exercise of their day, and 1/1/0 falls on the day that has none.
    const std::tuple<std::int64_t, std::int64_t, std::int64_t> outside[] = {
        {0, 0, 0}, {5, 0, 0}, {-1, 0, 0}, {1, -1, 0}, {1, 3, 0}, {1, 0, 5}, {1, 0, -1}, {1, 1, 0}, {1, 2, 2}};
    for (const auto& [week, day, ex] : outside) {
        SCOPED_TRACE(std::to_string(week) + "/" + std::to_string(day) + "/" + std::to_string(ex));
        // Unticking is refused as well. It is quiet for a cell that exists but has no tick, not
        // for a cell the program doesn't contain.
        for (const bool done : {true, false}) {
            Json args = tick_args(id, week, day, ex);
            args["done"] = done;
            const std::string before = written();
            EXPECT_EQ(app.error("toggle_program_check", args), "This exercise isn't in the program");
            EXPECT_EQ(written(), before);
        }
    }
    // The corners of the shape are in it.
    app.ok("toggle_program_check", tick_args(id, 4, 0, 4));
    app.ok("toggle_program_check", tick_args(id, 1, 2, 1));
    // The first week comes first although it was ticked second, because the cells are read back
    // sorted.
    EXPECT_EQ(cells_of(id), "1/2/1 4/0/4 ");

    const std::string before = written();
    EXPECT_EQ(app.error("toggle_program_check", tick_args("nope", 1, 0, 0)), "Program not found");
    EXPECT_EQ(written(), before);

    // Switches the messages to Arabic for the rest of this test, so it has to come after the
    // checks of the English texts.
    const ScopedLanguage arabic(false);
    EXPECT_EQ(app.error("toggle_program_check", tick_args(id, 9, 0, 0)), "التمرين ده مش موجود في البرنامج");
    EXPECT_EQ(app.error("get_program", {{"token", admin}, {"id", "nope"}}), "البرنامج غير موجود");
}

TEST_F(ProgramsTest, TemplatesAndMemberProgramsAreListedApartNewestFirst) {
    add_simple_member("M1");
    const std::string template_id = save(program("Template", {2}, 4, {{"isTemplate", true}}));
    const std::string older = save(program("Older", {2}, 4, {{"memberId", "M1"}}));
    const std::string newer = save(program("Newer", {2}, 4));
    // Fixed times replace the real ones, which could be equal for programs saved in quick
    // succession and leave the order open.
    set_updated_at(template_id, 100);
    set_updated_at(older, 100);
    set_updated_at(newer, 200);

    const Json programs = list({{"templates", false}});
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0]["id"], newer);
    EXPECT_EQ(programs[1]["id"], older);
    // A null filter means the same as false: member programs, not templates.
    EXPECT_EQ(list({{"templates", nullptr}}), programs);
    const Json templates = list({{"templates", true}});
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]["id"], template_id);
    EXPECT_EQ(templates[0]["isTemplate"], true);

    // A tick moves its program to the top.
    app.ok("toggle_program_check", tick_args(older, 1, 0, 0));
    // The tick stamps the program with the current time, which is far beyond the 200 of the other
    // one.
    EXPECT_EQ(list()[0]["id"], older);

    const Json of_member = list({{"memberId", "M1"}});
    ASSERT_EQ(of_member.size(), 1u);
    EXPECT_EQ(of_member[0]["memberName"], "Member M1");
}

TEST_F(ProgramsTest, TheUnfilteredListStopsAtTheNewestFiveHundred) {
    add_simple_member("M1");
    const std::string data = week_pattern({1});
    {
        // The inner block ends the lock before the list command runs. The rows are written
        // straight to the table, which lets the test choose their ids and times.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Database& db = app.db();
        Transaction transaction(db);
        for (int i = 0; i < 520; ++i) {
            db.execute("INSERT INTO member_programs (id, member_id, title, weeks, data, created_at, updated_at) "
                       "VALUES (?1, 'M1', 'Plan', 4, ?2, 1, ?3)",
                       "P" + std::to_string(i), data, std::int64_t{1000 + i});
        }
        transaction.commit();
    }
    const Json newest = list();
    ASSERT_EQ(newest.size(), 500u);
    EXPECT_EQ(newest[0]["id"], "P519");
    // The times rise with the number, so the newest is P519 and the 500th from the top is 519 -
    // 499 = 20. P0 to P19 are cut off.
    EXPECT_EQ(newest[499]["id"], "P20");
    EXPECT_EQ(newest[0]["totalItems"], 4);
    // Naming a member lifts the limit, so all 520 programs come back.
    EXPECT_EQ(list({{"memberId", "M1"}}).size(), 520u);
}

TEST_F(ProgramsTest, AScopedUserSeesAndChangesOnlyTheirGendersPrograms) {
    add_simple_member("M1", "male");
    add_simple_member("F1", "female");
    const std::string male_program = save(program("Men", {2}, 4, {{"memberId", "M1"}}));
    const std::string female_program = save(program("Women", {2}, 4, {{"memberId", "F1"}}));
    const std::string open_program = save(program("Anyone", {2}, 4));
    // A template tied to a male member, to show further down that templates are listed to the
    // female-scoped coach all the same.
    const std::string male_template = save(program("Tpl", {2}, 4, {{"memberId", "M1"}, {"isTemplate", true}}));
    const std::string coach = sign_in_with_keys(
        app, admin, {"workouts:view", "workouts:create", "workouts:edit", "workouts:delete"}, "female");

    std::vector<std::string> seen;
    for (const Json& row : app.ok("get_programs", {{"token", coach}})) seen.push_back(row["id"]);
    // The count rules out the men's program, and the two searches accept either order, since these
    // rows may carry the same time.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), female_program), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), open_program), seen.end());
    EXPECT_EQ(app.ok("get_programs", {{"token", coach}, {"templates", true}})[0]["id"], male_template);
    EXPECT_EQ(app.ok("get_programs", {{"token", coach}, {"memberId", "F1"}}).size(), 1u);

    // The coach holds all four workout permissions, so these refusals come from the gender scope
    // and not from a missing key.
    const std::string hidden = "You're not allowed to see this member's data";
    const std::string before = written();
    EXPECT_EQ(app.error("get_programs", {{"token", coach}, {"memberId", "M1"}}), hidden);
    EXPECT_EQ(app.error("get_program", {{"token", coach}, {"id", male_program}}), hidden);
    EXPECT_EQ(app.error("delete_program", {{"token", coach}, {"id", male_program}}), hidden);
    EXPECT_EQ(app.error("set_program_status", {{"token", coach}, {"id", male_program}, {"status", "paused"}}), hidden);
    Json tick = tick_args(male_program, 1, 0, 0);
    tick["token"] = coach;
    EXPECT_EQ(app.error("toggle_program_check", tick), hidden);
    // Neither taking a man's program over nor giving a program to a man.
    EXPECT_EQ(save_error(program("Mine now", {2}, 4, {{"id", male_program}, {"memberId", "F1"}}), coach), hidden);
    // An update has to pass the scope check for the member the program belongs to now and for the
    // one it is being given to. The save above fails on the first and this one on the second.
    EXPECT_EQ(save_error(program("His", {2}, 4, {{"id", open_program}, {"memberId", "M1"}}), coach), hidden);
    EXPECT_EQ(save_error(program("His", {2}, 4, {{"memberId", "M1"}}), coach), hidden);
    EXPECT_EQ(written(), before);

    // A program without a member is open to any scope, so the coach may take it and give it to a
    // woman.
    EXPECT_EQ(save(program("Hers", {2}, 4, {{"id", open_program}, {"memberId", "F1"}}), coach), open_program);
    tick["programId"] = female_program;
    app.ok("toggle_program_check", tick);
    app.ok("delete_program", {{"token", coach}, {"id", female_program}});
}

TEST_F(ProgramsTest, OnlyTheFourStatusWordsAreTakenAndNoneIsAudited) {
    const std::string id = save(program("Plan", {2}, 4));
    const std::string audits = std::to_string(count("SELECT COUNT(*) FROM audit_logs"));
    // The program starts out active, so each step in this order is a real change, including the
    // last one back to active.
    for (const char* status : {"paused", "completed", "archived", "active"}) {
        set_updated_at(id, 1);
        app.ok("set_program_status", {{"token", admin}, {"id", id}, {"status", status}});
        EXPECT_EQ(detail(id)["status"], status);
        EXPECT_GT(detail(id)["updatedAt"].get<std::int64_t>(), 1);
    }
    // The words are matched exactly: another letter case, a leading space, an unknown word and an
    // empty text are all refused.
    for (const char* status : {"Active", " active", "done", ""}) {
        SCOPED_TRACE(status);
        const std::string before = written();
        EXPECT_EQ(app.error("set_program_status", {{"token", admin}, {"id", id}, {"status", status}}),
                  "Invalid status");
        EXPECT_EQ(written(), before);
    }
    EXPECT_EQ(std::to_string(count("SELECT COUNT(*) FROM audit_logs")), audits);
    // Viewing and creating are not enough to change a status; it needs the right to edit.
    const std::string viewer = sign_in_with_keys(app, admin, {"workouts:view", "workouts:create"});
    EXPECT_EQ(app.error("set_program_status", {{"token", viewer}, {"id", id}, {"status", "paused"}}),
              "PERMISSION_DENIED:workouts:edit");
}

TEST_F(ProgramsTest, UnknownProgramsAreNotFoundAndWriteNothing) {
    const std::string before = written();
    EXPECT_EQ(app.error("get_program", {{"token", admin}, {"id", "nope"}}), "Program not found");
    EXPECT_EQ(app.error("delete_program", {{"token", admin}, {"id", "nope"}}), "Program not found");
    EXPECT_EQ(app.error("set_program_status", {{"token", admin}, {"id", "nope"}, {"status", "paused"}}),
              "Program not found");
    EXPECT_EQ(written(), before);

    const std::string id = save(program("Plan", {2}, 4));
    app.ok("toggle_program_check", tick_args(id, 1, 0, 1));
    const std::string other = save(program("Other", {2}, 4));
    // The second program has a tick on the same cell as the first, so a deletion that cleared
    // ticks by position instead of by program would show up below.
    app.ok("toggle_program_check", tick_args(other, 1, 0, 1));
    const std::string deleter = sign_in_with_keys(app, admin, {"workouts:delete"});
    // The right to delete is enough by itself, and the command answers with null.
    EXPECT_TRUE(app.ok("delete_program", {{"token", deleter}, {"id", id}}).is_null());
    EXPECT_EQ(cells_of(id), "");
    EXPECT_EQ(cells_of(other), "1/0/1 ");
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_program' AND resource_id = ?1", id), 1);
    EXPECT_EQ(app.error("get_program", {{"token", admin}, {"id", id}}), "Program not found");
    const std::string editor = sign_in_with_keys(app, admin, {"workouts:edit"});
    EXPECT_EQ(app.error("delete_program", {{"token", editor}, {"id", other}}), "PERMISSION_DENIED:workouts:delete");
}

TEST_F(ProgramsTest, AnUnreadableProgramIsReportedNotTakenAsMissing) {
    const std::string id = save(program("Plan", {2}, 4));
    // SQLite stores a blob in a text column unchanged, so the row still exists but its member id
    // can no longer be read as text.
    exec("UPDATE member_programs SET member_id = x'00' WHERE id = ?1", id);
    const std::string unreadable = "Invalid column type Blob at index: 1";

    const std::string before = written();
    // Taking the row for a missing one would turn this save into a creation under a new id. The
    // index in the message is the column's place in each command's own query, which is why it is 0
    // here and 1 for reading the program.
    EXPECT_EQ(save_error(program("Plan", {2}, 4, {{"id", id}})), "Invalid column type Blob at index: 0");
    EXPECT_EQ(app.error("get_program", {{"token", admin}, {"id", id}}), unreadable);
    EXPECT_EQ(app.error("delete_program", {{"token", admin}, {"id", id}}), "Invalid column type Blob at index: 0");
    EXPECT_EQ(app.error("toggle_program_check", tick_args(id, 1, 0, 0)), "Invalid column type Blob at index: 0");
    // The summary doesn't read the member id, so it still works with the damaged row and can show
    // that none of the four commands wrote anything.
    EXPECT_EQ(written(), before);

    // A list with one such row reports it rather than leaving the program out.
    EXPECT_EQ(app.error("get_programs", {{"token", admin}}), unreadable);
}

}  // namespace
}  // namespace zarvo::testing
