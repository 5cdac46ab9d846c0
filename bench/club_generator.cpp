#include "club_generator.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "db/database.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/startup.hpp"

namespace zarvo::bench {
namespace {

constexpr std::int64_t day_ms = 86'400'000;

struct Package {
    const char* id;
    const char* name;
    std::int64_t price;
    std::int64_t days;
    std::int64_t sessions;
};

constexpr Package packages[] = {
    {"PKG-1", "Monthly", 600, 30, 0},          {"PKG-2", "Quarterly", 1600, 90, 0},
    {"PKG-3", "Half year", 3000, 180, 0},      {"PKG-4", "Yearly", 5500, 365, 0},
    {"PKG-5", "12 sessions", 700, 60, 12},
};

const char* const methods[] = {"barcode", "face", "kiosk", "manual"};

// Random base64, the way a JPEG looks once written into a data URL: it does not compress.
std::string photo_data_url(std::mt19937_64& random) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string url = "data:image/jpeg;base64,";
    url.reserve(photo_data_url_bytes);
    while (url.size() < photo_data_url_bytes) url.push_back(alphabet[random() % 64]);
    return url;
}

struct MemberSeed {
    std::string id;
    std::string name;
    std::int64_t created_at;
};

}  // namespace

ClubFacts generate_club_database(const std::filesystem::path& path, const ClubScale& scale) {
    if (std::filesystem::exists(path)) throw std::runtime_error("already exists: " + path.string());
    {
        // The schema, migrations and seeds come from the program's own start-up.
        auto state = open_app_state(path);
        if (!state) throw std::runtime_error(state.error());
    }
    Database db(path.string());
    db.exec("PRAGMA foreign_keys = ON");
    std::mt19937_64 random(20241201);
    const auto between = [&](std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(std::max<std::int64_t>(high - low, 1)));
    };
    const std::int64_t now = now_ms();
    const std::int64_t opened = now - scale.years * 365 * day_ms;
    const std::string today = date_from_ms(now, club_offset_minutes);
    ClubFacts facts{new_id()};

    Transaction transaction(db);
    db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('auto_backup', '0')");
    db.execute("INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)\n"
               "VALUES (?1, 'owner@club.bench', 'Club Owner', 'not-a-login', 1, ?2, 1)",
               facts.admin_user_id, opened);
    for (const Package& package : packages) {
        db.execute("INSERT INTO packages (id, name, price, duration_days, created_at, sessions) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   package.id, package.name, package.price, package.days, opened, package.sessions);
    }

    std::vector<MemberSeed> members;
    members.reserve(static_cast<std::size_t>(scale.members));
    {
        Statement insert = db.prepare(
            "INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,\n"
            "       subscription_end_date, package_id, qr_code, paid_amount, remaining_amount, payment_status, photo,\n"
            "       created_at, sessions_total, sessions_used)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
        Statement code = db.prepare(
            "INSERT INTO qr_codes (code, batch_id, created_at, assigned_member_id, code_format) VALUES (?1, 'B-1', ?2, ?3, 'qr')");
        const std::int64_t step = (now - opened) / scale.members;
        for (std::int64_t i = 0; i < scale.members; ++i) {
            const std::int64_t created_at = opened + i * step;
            const Package& package = packages[random() % 5];
            // About half the members are current; the others ended at some point of the three years.
            const bool current = random() % 2 == 0;
            const std::string end = current ? add_days(today, between(1, package.days))
                                             : date_from_ms(between(created_at, now), club_offset_minutes);
            const std::string start = add_days(end, -package.days);
            const std::int64_t remaining = random() % 8 == 0 ? package.price / 2 : 0;
            MemberSeed seed{std::to_string(created_at), "Member " + std::to_string(i + 1), created_at};
            const std::string qr = "MEM-" + std::string(6 - std::min<std::size_t>(6, std::to_string(i + 1).size()), '0') +
                                   std::to_string(i + 1);
            insert.reset();
            insert.bind_all(seed.id, seed.name, i % 5 < 3 ? "male" : "female", "010" + std::to_string(10'000'000 + i),
                            package.price, start, end, package.id, qr, package.price - remaining, remaining,
                            remaining > 0 ? "partial" : "paid");
            if (i % scale.photo_every == 0) {
                insert.bind(13, photo_data_url(random));
            } else {
                insert.bind(13, null_value);
            }
            insert.bind(14, created_at).bind(15, package.sessions).bind(16, package.sessions ? between(0, package.sessions) : 0);
            insert.run();
            code.reset();
            code.bind_all(qr, opened, seed.id);
            code.run();
            members.push_back(std::move(seed));
        }
    }
    const auto any_member = [&]() -> const MemberSeed& { return members[random() % members.size()]; };

    {
        Statement insert = db.prepare(
            "INSERT INTO subscriptions (id, member_id, package_id, start_date, end_date, base_price, discount, total,\n"
            "       paid, kind, user_id, created_at)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?6, ?6, ?7, ?8, ?9)");
        for (std::int64_t i = 0; i < scale.subscriptions; ++i) {
            const MemberSeed& member = members[static_cast<std::size_t>(i % scale.members)];
            const Package& package = packages[random() % 5];
            const std::int64_t sold = between(member.created_at, now);
            const std::string start = date_from_ms(sold, club_offset_minutes);
            insert.reset();
            insert.bind_all(new_id(), member.id, package.id, start, add_days(start, package.days), package.price,
                            i < scale.members ? "new" : "renewal", facts.admin_user_id, sold);
            insert.run();
        }
    }
    {
        Statement insert = db.prepare(
            "INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id, created_at)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, NULL, ?7, ?8)");
        const char* const kinds[] = {"subscription", "renewal", "installment", "qr_card"};
        const char* const ways[] = {"cash", "card", "wallet", "instapay"};
        for (std::int64_t i = 0; i < scale.payments; ++i) {
            const MemberSeed& member = any_member();
            insert.reset();
            insert.bind_all(new_id(), member.id, member.name, kinds[random() % 4], between(50, 5000), ways[random() % 4],
                            facts.admin_user_id, between(member.created_at, now));
            insert.run();
        }
    }
    {
        Statement insert = db.prepare(
            "INSERT INTO subscription_freezes (id, member_id, start_date, end_date, reason, status, days, user_id,\n"
            "       created_at)\n"
            "VALUES (?1, ?2, ?3, ?4, 'Travel', ?5, ?6, ?7, ?8)");
        for (std::int64_t i = 0; i < scale.freezes; ++i) {
            const MemberSeed& member = any_member();
            const std::int64_t days = between(3, 21);
            const bool running = i < scale.running_freezes;
            const std::string start = running ? add_days(today, between(-days + 1, 7))
                                              : date_from_ms(between(member.created_at, now - 30 * day_ms), 120);
            insert.reset();
            insert.bind_all(new_id(), member.id, start, add_days(start, days - 1),
                            running ? (start > today ? "scheduled" : "active") : "completed", days,
                            facts.admin_user_id, now - between(0, 400) * day_ms);
            insert.run();
        }
    }
    {
        // Some members come almost daily, most now and then: the square skews the choice.
        std::vector<std::pair<std::int64_t, std::size_t>> visits;
        visits.reserve(static_cast<std::size_t>(scale.visits));
        for (std::int64_t i = 0; i < scale.visits; ++i) {
            const double u = static_cast<double>(random() % 1'000'000) / 1'000'000.0;
            const std::size_t index = static_cast<std::size_t>(u * u * static_cast<double>(members.size()));
            visits.emplace_back(between(members[index].created_at, now - 60'000), index);
        }
        std::sort(visits.begin(), visits.end());
        Statement insert = db.prepare(
            "INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, ?3, ?4)");
        for (const auto& [at, index] : visits) {
            insert.reset();
            insert.bind_all(members[index].id, at, methods[random() % 4], facts.admin_user_id);
            insert.run();
        }
    }
    {
        Statement insert = db.prepare(
            "INSERT INTO message_logs (member_id, member_name, phone, template_title, body, user_id, created_at)\n"
            "VALUES (?1, ?2, '01000000000', 'Renewal', 'Your subscription ends soon', ?3, ?4)");
        for (std::int64_t i = 0; i < scale.messages; ++i) {
            const MemberSeed& member = any_member();
            insert.reset();
            insert.bind_all(member.id, member.name, facts.admin_user_id, between(member.created_at, now));
            insert.run();
        }
    }
    transaction.commit();
    return facts;
}

}  // namespace zarvo::bench
