// Writes a database the size of a large club that has used the system for three years.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvo {
class Database;
}

namespace zarvo::bench {

struct ClubScale {
    std::int64_t members = 20'000;
    std::int64_t photo_every = 1;  // every member has a photo, as at a club that photographs at the desk
    std::int64_t visits = 1'000'000;
    std::int64_t freezes = 5'000;
    std::int64_t running_freezes = 300;  // of those, still running or still to come
    std::int64_t subscriptions = 60'000;
    std::int64_t payments = 250'000;  // the subscriptions' and the private sessions' own payments among them;
                                      // the day passes' come on top
    std::int64_t expenses = 15'000;
    std::int64_t messages = 200'000;
    std::int64_t messages_today = 300;  // of those, sent since the club's midnight
    std::int64_t products = 5'000;
    std::int64_t archived_products = 500;  // of those, taken off the shelf (active 0)
    std::int64_t orders = 100'000;         // their "pos" payments are among the payments above
    std::int64_t order_lines = 250'000;
    std::int64_t refunded_percent = 2;     // of the orders, given back whole
    std::int64_t stock_adjustments = 20'000;  // restocks, damaged goods and counts
    std::int64_t classes_per_week = 50;
    std::int64_t bookings_per_class = 20;
    std::int64_t lockers = 300;
    std::int64_t rented_lockers = 250;  // of those
    std::int64_t gift_cards = 5'000;
    std::int64_t families = 1'500;
    std::int64_t family_members = 3'500;  // the members the families hold between them
    std::int64_t trainers = 20;     // each with pay terms; the first eight teach the classes
    std::int64_t pt_sessions = 50'000;
    std::int64_t challenges = 24;   // one a month up to this month's, which is in force today
    std::int64_t coaches = 4;       // floor staff who clock in and out beside the six receptionists
    std::int64_t leads = 5'000;     // people who asked about prices, open and closed
    std::int64_t referrals = 2'000;  // members brought by a member, each with `referred_by` set
    std::int64_t day_passes = 50'000;  // walk-ins over the years, each with its payment unless free
    std::int64_t returning_visitors_percent = 20;  // of the visitors, who come back a few times
    std::int64_t converted_visitors = 600;         // visitors who became members, among the members
    std::int64_t free_day_passes_per_thousand = 5;  // price 0, and so no payment
    std::int64_t years = 3;
};

// What the runner needs to know about the generated club.
struct ClubFacts {
    std::string admin_user_id;
    std::vector<std::string> receptionist_user_ids;  // six, reception1@club.bench to reception6@club.bench
};

// Creates the file (which must not exist yet) through the normal start-up, then fills it.
// Throws DbError or std::runtime_error.
ClubFacts generate_club_database(const std::filesystem::path& path, const ClubScale& scale);

// Writes the leads and the referrals of the club already in the file (inside the caller's
// transaction, if any). Throws DbError or std::runtime_error.
void generate_growth(Database& db, const ClubScale& scale);

// The size in bytes of a photo as the member form stores it: a 480 x 480 JPEG at quality
// 0.82 written as a data URL.
inline constexpr std::size_t photo_data_url_bytes = 48'000;

}  // namespace zarvo::bench
