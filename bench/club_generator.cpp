#include "club_generator.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.hpp"
#include "member_photos.hpp"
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

// Every member's photo is one of the portraits with a comment of its own: each is decoded whole
// before any member is written, so that no club is filled with broken pictures.
void check_photos_decode(const PortraitSet& portraits) {
    std::mt19937_64 random;
    for (const std::vector<std::string>* looks : {&portraits.men, &portraits.women}) {
        for (const std::string& jpeg : *looks) {
            const PictureSize size = decode_photo_data_url(member_photo_data_url(jpeg, 1, photo_data_url_bytes, random));
            if (size.width != portrait_side || size.height != portrait_side) throw std::runtime_error("a member photo does not decode");
        }
    }
}

struct MemberSeed {
    std::string id;
    std::string name;
    std::int64_t created_at;
};

// The n-th member's (from 0) mobile number and gender; three members in five are men.
std::string member_phone(std::int64_t n) { return "010" + std::to_string(10'000'000 + n); }
const char* member_gender(std::int64_t n) { return n % 5 < 3 ? "male" : "female"; }

// ---- The front desk: who takes the money and records the visits ----

constexpr std::int64_t hour_ms = 3'600'000;
constexpr std::int64_t club_offset_ms = club_offset_minutes * ms_per_minute;
constexpr std::int64_t opens_at = 7 * hour_ms, changeover_at = 15 * hour_ms, closes_at = 23 * hour_ms;

const char* const receptionist_names[] = {"Mona Adel", "Karim Samy", "Nour Hassan",
                                          "Omar Fathy", "Salma Tarek", "Youssef Ali"};
constexpr int receptionist_count = 6;
constexpr int owner = -1;  // in place of a receptionist's index: the owner took it

std::int64_t local_day(std::int64_t instant) {
    const std::int64_t local = instant + club_offset_ms;
    return local / ms_per_day - (local % ms_per_day < 0 ? 1 : 0);
}
std::int64_t day_start(std::int64_t day) { return day * ms_per_day - club_offset_ms; }

// The desk is staffed from 07:00 to 23:00: an instant is moved to the same share of that day's
// opening hours, so the day and the order within it stay as drawn.
std::int64_t during_opening_hours(std::int64_t instant) {
    const std::int64_t day = local_day(instant);
    const std::int64_t time_of_day = instant - day_start(day);
    return day_start(day) + opens_at + time_of_day * (closes_at - opens_at) / ms_per_day;
}

// A rota of six: every day two receptionists are off (one of each shift), so two work the
// morning until the changeover and two the evening; each works four days in six.
bool works_on(std::int64_t day, int receptionist) { return (day + receptionist) % 3 != 0; }
bool works_evenings(int receptionist) { return receptionist % 2 == 1; }

// One of the two receptionists at the desk at that instant.
int receptionist_at(std::int64_t instant, std::mt19937_64& random) {
    const std::int64_t day = local_day(instant);
    const bool evening = instant - day_start(day) >= changeover_at;
    int on_duty[2] = {0, 0}, found = 0;
    for (int r = 0; r < receptionist_count && found < 2; ++r) {
        if (works_evenings(r) == evening && works_on(day, r)) on_duty[found++] = r;
    }
    return on_duty[random() % 2];
}

// What each receptionist's shift took, for the closing at its end.
struct ShiftFigures {
    std::int64_t income = 0;
    std::int64_t cash_income = 0;
    std::int64_t expenses = 0;
    std::int64_t cash_expenses = 0;
    std::int64_t checkins = 0;
};

// Mostly cash, as at a club's front desk.
const char* payment_method(std::mt19937_64& random) {
    const auto roll = random() % 100;
    if (roll < 70) return "cash";
    if (roll < 82) return "card";
    if (roll < 90) return "wallet";
    if (roll < 98) return "instapay";
    return "transfer";
}

// The ledger beside the subscriptions' own payments, in a club's proportions (weights in
// thousands of rows at the default scale). The store's sales and refunds are not drawn here:
// they come from the generated orders, each naming its order; nor are the private sessions'
// "pt" payments, which come from the generated sessions.
struct LedgerKind {
    const char* kind;
    int weight;
    std::int64_t low, high;  // amount range
    int member_percent;      // how often the row names a member
    const char* walk_in;     // the name typed for a row without a member
};
constexpr LedgerKind ledger_kinds[] = {
    {"installment", 16, 100, 1500, 100, nullptr}, {"qr_card", 8, 50, 51, 100, nullptr},
    {"adjustment", 2, 50, 500, 100, nullptr},      {"day_pass", 24, 50, 51, 0, "Visitor"},
    {"pt_session", 5, 150, 300, 0, "Walk-in"},
    {"locker", 8, 100, 300, 100, nullptr},         {"gift", 2, 600, 3000, 100, nullptr},
    {"other", 7, 20, 500, 0, ""},
};

// The default categories, with what a club pays under each; rent, salaries and advertising are
// the owner's, the rest comes out of the drawer.
struct ExpenseKind {
    const char* category;
    int weight;  // per thousand
    std::int64_t low, high;
    bool owner_pays;
};
constexpr ExpenseKind expense_kinds[] = {
    {"Rent", 3, 15'000, 30'000, true},           {"Electricity & water", 10, 1'500, 6'000, false},
    {"Salaries", 20, 3'000, 8'000, true},        {"Equipment maintenance", 60, 200, 5'000, false},
    {"Cleaning", 250, 20, 300, false},           {"Store purchases", 150, 500, 8'000, false},
    {"Marketing & ads", 20, 200, 3'000, true},   {"Internet & phone", 5, 300, 900, false},
    {"Petty cash", 482, 10, 200, false},
};

// A whole number in [low, high), or low when the range is empty.
std::int64_t draw_between(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(std::max<std::int64_t>(high - low, 1)));
}

template <class Kind, std::size_t N>
const Kind& weighted(const Kind (&kinds)[N], std::mt19937_64& random) {
    int total = 0;
    for (const Kind& kind : kinds) total += kind.weight;
    int roll = static_cast<int>(random() % static_cast<std::uint64_t>(total));
    for (const Kind& kind : kinds) {
        if (roll < kind.weight) return kind;
        roll -= kind.weight;
    }
    return kinds[N - 1];
}

struct LedgerRow {
    std::int64_t created_at;
    int member;  // index into the members, -1 for none
    const char* walk_in;
    const char* kind;
    std::int64_t amount;
    const char* method;
    int taken_by;  // a receptionist's index or `owner`
    std::optional<std::string> ref_id;  // the order, session or day pass a payment belongs to
    std::string visitor = {};           // a day pass's visitor, named in place of `walk_in`
    const char* note = nullptr;
};

// What the club's shop sells, with the share of the range in each category (per thousand),
// its price range and what the goods cost as a percentage of the price.
struct StoreCategory {
    const char* category;
    int weight;
    std::int64_t low, high;
    std::int64_t cost_percent;
};
constexpr StoreCategory store_categories[] = {
    {"Drinks", 250, 10, 60, 55},        {"Supplements", 200, 300, 3'000, 65}, {"Snacks", 200, 15, 120, 55},
    {"Apparel", 150, 150, 1'200, 45},   {"Accessories", 150, 50, 800, 50},    {"Equipment", 50, 200, 2'500, 60},
};

struct StoreProduct {
    std::string id;
    std::string name;
    const char* category;
    std::int64_t price, cost;
    bool active;
    bool has_barcode;
    std::int64_t balance = 0, lowest = 0;  // the running stock without the opening count, and its low
};

// One change to a product's stock; `order` is the order's index for a sale or refund.
struct StockEvent {
    std::int64_t at;
    std::size_t product;
    std::int64_t change;
    const char* reason;
    std::int64_t order;
    int taken_by;
};

struct StoreOrder {
    std::int64_t at;
    int member;  // index into the members, -1 for a walk-in
    std::size_t first_line, line_count;
    std::int64_t subtotal = 0, cost_total = 0, discount = 0, total = 0, earned = 0, spent = 0;
    const char* method;
    int taken_by;
    std::optional<std::int64_t> refunded_at;
    int refunded_by = owner;
    std::string id;
};

struct StoreLine {
    std::size_t product;
    std::int64_t quantity;
};

// The club's shop over the years: the range of goods, the till's orders with their lines,
// refunds, restocks, damaged goods and counts. Every stock change is a movement, and each
// product opens with just enough stock that its level never goes below zero. The orders'
// payments (and the refunds' negative ones) join the ledger, naming their order.
template <class AtDesk, class TakenAt, class UserOf>
void generate_store(Database& db, const ClubScale& scale, std::mt19937_64& random, const std::vector<MemberSeed>& members,
                    std::int64_t opened, std::int64_t now, std::vector<LedgerRow>& ledger, AtDesk at_desk,
                    TakenAt taken_at, UserOf user_of) {
    if (scale.products <= 0) return;
    const auto between = [&](std::int64_t low, std::int64_t high) { return draw_between(random, low, high); };
    std::vector<StoreProduct> products;
    products.reserve(static_cast<std::size_t>(scale.products));
    for (std::int64_t i = 0; i < scale.products; ++i) {
        const StoreCategory& category = weighted(store_categories, random);
        const std::int64_t price = between(category.low, category.high + 1);
        products.push_back(StoreProduct{new_id(), std::string(category.category) + " " + std::to_string(i + 1),
                                        category.category, price,
                                        std::max<std::int64_t>(price * category.cost_percent / 100, 1),
                                        i >= scale.archived_products, random() % 10 != 0});
    }
    // A few products sell most: the square skews the choice, as with the visits.
    const auto popular_product = [&] {
        const double u = static_cast<double>(random() % 1'000'000) / 1'000'000.0;
        return static_cast<std::size_t>(u * u * static_cast<double>(products.size()));
    };
    const std::int64_t shop_opens = opened + day_ms;

    std::vector<StoreOrder> orders;
    std::vector<StoreLine> lines;
    orders.reserve(static_cast<std::size_t>(scale.orders));
    lines.reserve(static_cast<std::size_t>(scale.order_lines + scale.orders));
    const std::int64_t widest = std::max<std::int64_t>(2 * scale.order_lines / std::max<std::int64_t>(scale.orders, 1) - 1, 1);
    for (std::int64_t i = 0; i < scale.orders; ++i) {
        StoreOrder order{};
        order.at = at_desk(between(shop_opens, now - 60'000));
        // One sale in four is drawn for a member, who earns points; one drawn before that member
        // joined, and the rest, are walk-ins (about one in eight sales ends up a member's).
        const int member = random() % 4 == 0 ? static_cast<int>(random() % members.size()) : -1;
        order.member = member >= 0 && members[static_cast<std::size_t>(member)].created_at <= order.at ? member : -1;
        order.method = payment_method(random);
        order.taken_by = taken_at(order.at, 5);
        order.first_line = lines.size();
        order.line_count = static_cast<std::size_t>(1 + between(0, widest));
        orders.push_back(std::move(order));
        for (std::size_t l = 0; l < orders.back().line_count; ++l) {
            const auto roll = random() % 100;
            lines.push_back(StoreLine{popular_product(), roll < 80 ? 1 : roll < 95 ? 2 : 3});
        }
    }
    std::sort(orders.begin(), orders.end(), [](const StoreOrder& a, const StoreOrder& b) { return a.at < b.at; });

    std::vector<StockEvent> events;
    events.reserve(lines.size() * 2 + static_cast<std::size_t>(scale.stock_adjustments));
    std::vector<std::int64_t> points(members.size(), 0);
    std::int64_t last_id_ms = 0;
    for (std::size_t o = 0; o < orders.size(); ++o) {
        StoreOrder& order = orders[o];
        // The till names an order after its millisecond, moving on to the next one when taken.
        last_id_ms = std::max(order.at, last_id_ms + 1);
        order.id = "ORD-" + std::to_string(last_id_ms);
        for (std::size_t l = order.first_line; l < order.first_line + order.line_count; ++l) {
            const StoreProduct& product = products[lines[l].product];
            order.subtotal += product.price * lines[l].quantity;
            order.cost_total += product.cost * lines[l].quantity;
            events.push_back(StockEvent{order.at, lines[l].product, -lines[l].quantity, "sale",
                                        static_cast<std::int64_t>(o), order.taken_by});
        }
        if (order.member >= 0) {
            std::int64_t& balance = points[static_cast<std::size_t>(order.member)];
            // Now and then a member pays part with points, ten to the pound, never beyond the bill.
            if (balance >= 100 && random() % 5 == 0) {
                const std::int64_t value = std::min(between(10, 50), std::min(balance / 10, order.subtotal));
                order.discount = value;
                order.spent = value * 10;
            }
            order.total = order.subtotal - order.discount;
            order.earned = order.total * 10 / 100;
            balance += order.earned - order.spent;
        } else {
            order.total = order.subtotal;
        }
        ledger.push_back(LedgerRow{order.at, order.member, nullptr, "pos", order.total, order.method, order.taken_by,
                                   order.id});
        if (static_cast<std::int64_t>(random() % 100) >= scale.refunded_percent) continue;
        const std::int64_t back = at_desk(order.at + between(10, 3 * 24 * 60) * ms_per_minute);
        if (back <= order.at || back >= now) continue;
        order.refunded_at = back;
        order.refunded_by = taken_at(back, 20);
        for (std::size_t l = order.first_line; l < order.first_line + order.line_count; ++l) {
            events.push_back(StockEvent{back, lines[l].product, lines[l].quantity, "refund", static_cast<std::int64_t>(o),
                                        order.refunded_by});
        }
        if (order.member >= 0) {
            std::int64_t& balance = points[static_cast<std::size_t>(order.member)];
            balance = std::max<std::int64_t>(balance - order.earned + order.spent, 0);
        }
        ledger.push_back(LedgerRow{back, order.member, nullptr, "refund", -order.total, order.method, order.refunded_by,
                                   order.id});
    }
    // Restocks mostly, sized to what sells; some goods damaged, some shelves counted and corrected.
    for (std::int64_t i = 0; i < scale.stock_adjustments; ++i) {
        const std::int64_t at = at_desk(between(shop_opens, now - 60'000));
        const auto roll = random() % 10;
        const std::size_t product = popular_product();
        if (roll < 6) {
            events.push_back(StockEvent{at, product, between(10, 41), "restock", -1, taken_at(at, 30)});
        } else if (roll < 8) {
            events.push_back(StockEvent{at, product, -between(1, 4), "damage", -1, taken_at(at, 5)});
        } else {
            const std::int64_t change = between(1, 5);
            events.push_back(StockEvent{at, product, random() % 2 ? change : -change, "adjust", -1, taken_at(at, 5)});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const StockEvent& a, const StockEvent& b) { return a.at < b.at; });
    for (const StockEvent& event : events) {
        StoreProduct& product = products[event.product];
        product.balance += event.change;
        product.lowest = std::min(product.lowest, product.balance);
    }

    Statement product_insert = db.prepare(
        "INSERT INTO products (id, name, category, price, stock_quantity, min_stock_alert, tax_applicable,\n"
        "       loyalty_points, created_at, cost_price, barcode, active)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, ?7, ?8, ?9, ?10)");
    Statement movement = db.prepare(
        "INSERT INTO stock_movements (product_id, change, reason, unit_cost, note, ref_id, user_id, created_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (std::size_t p = 0; p < products.size(); ++p) {
        const StoreProduct& product = products[p];
        const std::int64_t initial = -product.lowest + between(3, 30);
        product_insert.reset();
        product_insert.bind_all(product.id, product.name, product.category, product.price, initial + product.balance,
                                std::int64_t{5}, opened, product.cost,
                                product.has_barcode ? std::optional<std::string>(std::to_string(6'220'000'000'000 + p))
                                                    : std::nullopt,
                                product.active ? std::int64_t{1} : std::int64_t{0});
        product_insert.run();
        movement.reset();
        movement.bind_all(product.id, initial, "initial", product.cost, null_value, null_value, user_of(owner), opened);
        movement.run();
    }
    for (const StockEvent& event : events) {
        const StoreProduct& product = products[event.product];
        movement.reset();
        const std::optional<std::string> ref =
            event.order >= 0 ? std::optional<std::string>(orders[static_cast<std::size_t>(event.order)].id) : std::nullopt;
        const std::optional<std::string> note =
            std::string_view(event.reason) == "refund" ? std::optional<std::string>("Returned at the desk") : std::nullopt;
        movement.bind_all(product.id, event.change, event.reason, product.cost, note, ref, user_of(event.taken_by),
                          event.at);
        movement.run();
    }

    Statement order_insert = db.prepare(
        "INSERT INTO orders (id, member_id, total_amount, tax_amount, discount_amount, loyalty_points_earned,\n"
        "       loyalty_points_spent, payment_status, created_at, subtotal, cost_total, payment_method, user_id,\n"
        "       customer_name, note, refunded_at)\n"
        "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, NULL, NULL, ?13)");
    Statement line_insert = db.prepare(
        "INSERT INTO order_items (order_id, product_id, quantity, unit_price, unit_cost, product_name)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const StoreOrder& order : orders) {
        order_insert.reset();
        order_insert.bind_all(order.id,
                              order.member >= 0
                                  ? std::optional<std::string>(members[static_cast<std::size_t>(order.member)].id)
                                  : std::nullopt,
                              order.total, order.discount, order.earned, order.spent,
                              order.refunded_at ? "refunded" : "completed", order.at, order.subtotal, order.cost_total,
                              order.method, user_of(order.taken_by), order.refunded_at);
        order_insert.run();
        for (std::size_t l = order.first_line; l < order.first_line + order.line_count; ++l) {
            const StoreProduct& product = products[lines[l].product];
            line_insert.reset();
            line_insert.bind_all(order.id, product.id, lines[l].quantity, product.price, product.cost, product.name);
            line_insert.run();
        }
    }
    Statement member_points = db.prepare("UPDATE members SET total_loyalty_points = ?1 WHERE id = ?2");
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (points[m] == 0) continue;
        member_points.reset();
        member_points.bind_all(points[m], members[m].id);
        member_points.run();
    }
}



// ---- Club features: group classes, lockers, gift cards and family groups ----

const char* const trainer_names[] = {"Hany Mostafa", "Rana Khaled", "Tamer Nabil", "Dina Farouk",
                                     "Sherif Gamal", "Yasmin Adel", "Mahmoud Saad", "Laila Hamdy",
                                     "Ahmed Zaki", "Mariam Fouad", "Khaled Ezz", "Heba Sami",
                                     "Mostafa Kamal", "Nada Wael", "Amr Lotfy", "Reem Nasser",
                                     "Islam Hegazy", "Aya Mansour", "Hossam Reda", "Farida Saleh"};
constexpr std::size_t class_trainers = 8;  // the first of the trainers teach the timetable
const char* const class_titles[] = {"Spinning", "Yoga", "Zumba", "CrossFit", "Pilates", "Body pump", "Boxing", "Aerobics"};
const char* const locker_sizes[] = {"small", "medium", "large"};
constexpr std::int64_t locker_prices[] = {100, 150, 200};
constexpr std::int64_t family_discounts[] = {5, 10, 10, 15, 20};
constexpr std::int64_t gift_valid_days = 180;

// The members who had joined by `instant`: the members are made in time order, evenly spread.
std::size_t members_joined_by(const std::vector<MemberSeed>& members, std::int64_t instant) {
    const auto after = std::upper_bound(members.begin(), members.end(), instant,
                                        [](std::int64_t at, const MemberSeed& member) { return at < member.created_at; });
    return static_cast<std::size_t>(after - members.begin());
}

// A week's timetable repeated over the years up to two weeks ahead, each class full of bookings:
// the past ones mostly attended, the coming ones booked with a queue where the class is small.
void generate_classes(Database& db, const ClubScale& scale, std::mt19937_64& random,
                      const std::vector<MemberSeed>& members, const std::vector<std::string>& trainers,
                      std::int64_t opened, std::int64_t now) {
    struct Slot {
        std::int64_t offset;  // from the week's first local midnight
        const char* title;
        std::size_t trainer;
        std::int64_t capacity;
    };
    std::vector<Slot> timetable;
    for (std::int64_t i = 0; i < scale.classes_per_week; ++i) {
        const std::int64_t hour = 8 + draw_between(random, 0, 14);
        timetable.push_back(Slot{(i % 7) * day_ms + hour * hour_ms, class_titles[random() % std::size(class_titles)],
                                 static_cast<std::size_t>(random() % trainers.size()),
                                 std::int64_t{15} + 5 * draw_between(random, 0, 3)});
    }
    Statement add_class = db.prepare(
        "INSERT INTO classes (id, title, trainer_id, start_ts, duration_min, capacity, price, note, created_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, ?8)");
    Statement add_booking = db.prepare(
        "INSERT INTO class_bookings (id, class_id, member_id, status, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    const std::int64_t until = now + 14 * day_ms;
    for (std::int64_t week = day_start(local_day(opened)); week < until; week += 7 * day_ms) {
        for (const Slot& slot : timetable) {
            const std::int64_t starts = week + slot.offset;
            if (starts < opened || starts >= until) continue;
            const std::string class_id = new_id();
            add_class.reset();
            add_class.bind_all(class_id, slot.title, trainers[slot.trainer], starts, 60, slot.capacity,
                               random() % 4 == 0 ? 100 : 0, starts - 7 * day_ms);
            add_class.run();
            const std::size_t joined = std::max<std::size_t>(members_joined_by(members, starts), 1);
            std::vector<std::size_t> taken;
            const std::int64_t wanted = std::min<std::int64_t>(scale.bookings_per_class, static_cast<std::int64_t>(joined));
            std::int64_t held = 0;
            for (std::int64_t b = 0; b < wanted; ++b) {
                std::size_t member = random() % joined;
                while (std::find(taken.begin(), taken.end(), member) != taken.end()) member = random() % joined;
                taken.push_back(member);
                const char* status = "waitlist";
                if (random() % 20 == 0) {
                    status = "cancelled";
                } else if (held < slot.capacity) {
                    ++held;
                    status = starts < now && random() % 5 != 0 ? "attended" : "booked";
                }
                add_booking.reset();
                add_booking.bind_all(new_id(), class_id, members[member].id, status,
                                     starts - 6 * day_ms + b * 10 * ms_per_minute);
                add_booking.run();
            }
        }
    }
}

void generate_lockers(Database& db, const ClubScale& scale, std::mt19937_64& random,
                      const std::vector<MemberSeed>& members, std::int64_t opened, const std::string& today) {
    Statement add = db.prepare(
        "INSERT INTO lockers (id, number, size, price_month, member_id, start_date, end_date, note, created_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, ?8)");
    // Renters are drawn among the newer half, who are more often current.
    std::vector<std::size_t> renters;
    while (static_cast<std::int64_t>(renters.size()) < scale.rented_lockers) {
        const std::size_t member = members.size() / 2 + random() % (members.size() - members.size() / 2);
        if (std::find(renters.begin(), renters.end(), member) == renters.end()) renters.push_back(member);
    }
    for (std::int64_t i = 0; i < scale.lockers; ++i) {
        const std::size_t size = static_cast<std::size_t>(i * 3 / std::max<std::int64_t>(scale.lockers, 1));
        add.reset();
        add.bind_all(new_id(), std::to_string(i + 1), locker_sizes[size], locker_prices[size]);
        if (i < scale.rented_lockers) {
            // A few are overdue: their month ran out and the member has not come to renew.
            const std::string end = add_days(today, draw_between(random, -10, 90));
            add.bind(5, members[renters[static_cast<std::size_t>(i)]].id)
                .bind(6, add_days(end, -30 * draw_between(random, 1, 4)))
                .bind(7, end);
        } else {
            add.bind(5, null_value).bind(6, null_value).bind(7, null_value);
        }
        add.bind(8, opened);
        add.run();
    }
}

// Sold evenly over the years; most of the older cards have been redeemed by a new member.
void generate_gift_cards(Database& db, const ClubScale& scale, std::mt19937_64& random,
                         const std::vector<MemberSeed>& members, std::int64_t opened, std::int64_t now,
                         const std::string& admin_user_id) {
    Statement add = db.prepare(
        "INSERT INTO gift_cards (code, package_id, amount, buyer_name, buyer_phone, recipient_name, recipient_phone,\n"
        "       message, status, created_at, expires_at, user_id, redeemed_member_id, redeemed_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    const std::int64_t step = (now - opened) / std::max<std::int64_t>(scale.gift_cards, 1);
    for (std::int64_t i = 0; i < scale.gift_cards; ++i) {
        const std::int64_t sold = opened + i * step + draw_between(random, 0, step);
        const Package& package = packages[random() % std::size(packages)];
        const bool by_package = random() % 3 != 0;
        const bool redeemed = sold < now - 30 * day_ms && random() % 10 < 7;
        const std::string code = "GIFT-" + std::to_string(100'000 + i);
        add.reset();
        add.bind_all(code, by_package ? std::optional<std::string>(package.id) : std::nullopt,
                     by_package ? package.price : 500 * draw_between(random, 1, 7), "Buyer " + std::to_string(i + 1),
                     "011" + std::to_string(20'000'000 + i), "Friend " + std::to_string(i + 1),
                     "012" + std::to_string(30'000'000 + i), std::optional<std::string>("Happy birthday!"),
                     redeemed ? "redeemed" : "active", sold,
                     add_days(date_from_ms(sold, club_offset_minutes), gift_valid_days), admin_user_id);
        if (redeemed) {
            const std::int64_t at = sold + draw_between(random, 1, 30) * day_ms;
            add.bind(13, members[std::min(members_joined_by(members, at), members.size() - 1)].id).bind(14, at);
        } else {
            add.bind(13, null_value).bind(14, null_value);
        }
        add.run();
    }
}

// Groups of two, and of three until the members run out: 1,500 groups hold 3,500 members.
void generate_families(Database& db, const ClubScale& scale, std::mt19937_64& random,
                       const std::vector<MemberSeed>& members, std::int64_t opened, std::int64_t now) {
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    Statement add = db.prepare("INSERT INTO family_groups (id, name, discount_pct, created_at) VALUES (?1, ?2, ?3, ?4)");
    Statement join = db.prepare("UPDATE members SET family_id = ?1 WHERE id = ?2");
    std::size_t next = 0;
    for (std::int64_t group = 0; group < scale.families; ++group) {
        const std::int64_t groups_left = scale.families - group;
        const std::int64_t members_left = scale.family_members - static_cast<std::int64_t>(next);
        const std::int64_t size = members_left > 2 * groups_left ? 3 : 2;
        const std::string id = new_id();
        add.reset();
        add.bind_all(id, "Family " + std::to_string(group + 1),
                     family_discounts[random() % std::size(family_discounts)], draw_between(random, opened, now));
        add.run();
        for (std::int64_t m = 0; m < size && next < order.size(); ++m) {
            join.reset();
            join.bind_all(id, members[order[next++]].id);
            join.run();
        }
    }
}

// ---- Club features II: trainer pay, private sessions, challenges, the staff clock, face prints ----

struct TrainerSeed {
    std::string id;
    const char* name;
    std::int64_t commission_pct;
};

// The class trainers are paid a salary, some with a little per private session; the personal
// trainers live mostly on their sessions' commission.
std::vector<TrainerSeed> generate_trainers(Database& db, const ClubScale& scale, std::mt19937_64& random,
                                           std::int64_t opened) {
    std::vector<TrainerSeed> trainers;
    const auto between = [&](std::int64_t low, std::int64_t high) { return draw_between(random, low, high); };
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(scale.trainers, 0)),
                                                    std::size(trainer_names));
    for (std::size_t i = 0; i < std::max(count, class_trainers); ++i) {
        const bool teaches = i < class_trainers;
        const std::int64_t pct = teaches ? 10 * between(0, 2) : 5 * between(4, 9);
        const std::int64_t rate = random() % 3 == 0 ? 50 : 0;
        const std::int64_t salary = teaches ? 500 * between(8, 15) : (random() % 2 ? 2'000 : 0);
        trainers.push_back(TrainerSeed{new_id(), trainer_names[i], pct});
        db.execute("INSERT INTO trainers (id, full_name, specialty, phone, active, created_at, commission_pct, pt_rate,\n"
                   "       monthly_salary)\n"
                   "VALUES (?1, ?2, ?3, '01200000000', 1, ?4, ?5, ?6, ?7)",
                   trainers.back().id, trainer_names[i], teaches ? "Classes" : "Personal training", opened, pct, rate,
                   salary);
    }
    return trainers;
}

// Private sessions sold at the desk over the years, a few personal trainers selling most; each one's "pt"
// payment joins the ledger, naming its session, as recording a session writes it.
template <class AtDesk, class TakenAt, class UserOf>
void generate_pt_sessions(Database& db, const ClubScale& scale, std::mt19937_64& random,
                          const std::vector<MemberSeed>& members, const std::vector<TrainerSeed>& trainers,
                          std::int64_t opened, std::int64_t now, std::vector<LedgerRow>& ledger, AtDesk at_desk,
                          TakenAt taken_at, UserOf user_of) {
    struct Sold {
        std::int64_t at;
        std::size_t trainer;
        int member;  // -1 for a guest
        std::int64_t amount;
        const char* method;
        int taken_by;
    };
    std::vector<Sold> sessions;
    sessions.reserve(static_cast<std::size_t>(scale.pt_sessions));
    for (std::int64_t i = 0; i < scale.pt_sessions; ++i) {
        const double u = static_cast<double>(random() % 1'000'000) / 1'000'000.0;
        Sold sold{at_desk(draw_between(random, opened + day_ms, now - 60'000)),
                  trainers.size() - 1 - static_cast<std::size_t>(u * u * static_cast<double>(trainers.size())), -1,
                  10 * draw_between(random, 15, 51), payment_method(random), 0};
        const std::size_t joined = members_joined_by(members, sold.at);
        if (joined > 0 && random() % 10 != 0) sold.member = static_cast<int>(random() % joined);
        sold.taken_by = taken_at(sold.at);
        sessions.push_back(sold);
    }
    std::sort(sessions.begin(), sessions.end(), [](const Sold& a, const Sold& b) { return a.at < b.at; });
    Statement insert = db.prepare(
        "INSERT INTO pt_sessions (id, trainer_id, member_id, amount, commission, method, note, user_id, created_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, ?8)");
    for (const Sold& sold : sessions) {
        const TrainerSeed& trainer = trainers[sold.trainer];
        const std::string id = new_id();
        insert.reset();
        insert.bind_all(id, trainer.id,
                        sold.member >= 0 ? std::optional<std::string>(members[static_cast<std::size_t>(sold.member)].id)
                                         : std::nullopt,
                        sold.amount, sold.amount * trainer.commission_pct / 100, sold.method,
                        user_of(sold.taken_by), sold.at);
        insert.run();
        ledger.push_back(LedgerRow{sold.at, sold.member, nullptr, "pt", sold.amount, sold.method, sold.taken_by, id});
    }
}

const char* const month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const challenge_prizes[] = {"A free month", "Club T-shirt", "Protein shaker", "Two free PT sessions"};

// One challenge a month, the latest being this month's, each a goal of visit days in its month.
void generate_challenges(Database& db, const ClubScale& scale, std::mt19937_64& random, const std::string& today) {
    const int year = std::stoi(today.substr(0, 4)), month = std::stoi(today.substr(5, 2));
    const auto first_of = [](int months) {  // months counted from year 0
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-01", months / 12, months % 12 + 1);
        return std::string(text);
    };
    const int this_month = year * 12 + month - 1;
    for (int m = this_month - static_cast<int>(scale.challenges) + 1; m <= this_month; ++m) {
        const std::string start = first_of(m);
        const std::string title = std::string(month_names[m % 12]) + " " + std::to_string(m / 12) + " challenge";
        db.execute("INSERT INTO challenges (id, title, kind, target, start_date, end_date, prize, created_at)\n"
                   "VALUES (?1, ?2, 'visits', ?3, ?4, ?5, ?6, ?7)",
                   new_id(), title, draw_between(random, 10, 21), start, add_days(first_of(m + 1), -1),
                   challenge_prizes[random() % std::size(challenge_prizes)],
                   parse_date_ms(start, club_offset_minutes).value_or(0) - 5 * day_ms);
    }
}

struct ClockingStaff {
    std::string user_id;
    std::int64_t shift_start;  // from local midnight
    std::int64_t shift_length;
    std::function<bool(std::int64_t)> works_on;  // by local day
};

// Every staff member clocks in on arrival and out on leaving, each day they work: mostly a few
// minutes early, one arrival in seven late, now and then a clock-out forgotten. Today's shifts
// are clocked in as far as they have begun and still open where they have not ended.
void generate_staff_clock(Database& db, std::mt19937_64& random, const std::vector<ClockingStaff>& staff,
                          std::int64_t opened, std::int64_t now) {
    Statement insert = db.prepare(
        "INSERT INTO staff_attendance (id, user_id, date, check_in, check_out) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (std::int64_t day = local_day(opened); day <= local_day(now); ++day) {
        for (const ClockingStaff& person : staff) {
            if (!person.works_on(day)) continue;
            const std::int64_t starts = day_start(day) + person.shift_start;
            const std::int64_t check_in = random() % 7 == 0 ? starts + draw_between(random, 1, 46) * ms_per_minute
                                                            : starts - draw_between(random, 0, 16) * ms_per_minute;
            if (check_in > now) continue;
            const std::int64_t check_out = starts + person.shift_length + draw_between(random, 0, 21) * ms_per_minute;
            const bool forgotten = random() % 100 == 0;
            insert.reset();
            insert.bind_all(new_id(), person.user_id, date_from_ms(check_in, club_offset_minutes), check_in,
                            check_out > now || forgotten ? std::nullopt : std::optional<std::int64_t>(check_out));
            insert.run();
        }
    }
}

// A face print as the enrolment dialog stores it: 128 numbers of five decimals at most, as JSON.
std::string face_print(std::mt19937_64& random) {
    std::string print = "[";
    for (int i = 0; i < 128; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%.5f", static_cast<double>(draw_between(random, -25'000, 25'001)) / 1e5);
        std::string_view text = number;
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
        if (text == "-0") text = "0";
        print += (i ? "," : "");
        print += text;
    }
    return print + "]";
}

// ---- Growth: the people who asked about prices, and who brought whom ----

constexpr const char* lead_sources[] = {"Walk-in", "Facebook",  "Instagram",   "TikTok",
                                        "Member referral", "Google", "Phone call", "Other"};
constexpr const char* lost_reasons[] = {"Too expensive", "Too far from home", "Joined another club", "No time"};

struct LeadStatus {
    const char* status;
    int weight;
};
// Most old leads are closed one way or the other; the open ones are recent.
constexpr LeadStatus lead_statuses[] = {{"new", 20}, {"contacted", 25}, {"trial", 10}, {"won", 25}, {"lost", 20}};

// Leads over the club's years, a fifth of them in the last month; the open ones carry a
// follow-up date around today and the won ones name the member they became.
void generate_leads(Database& db, const ClubScale& scale, std::mt19937_64& random, const std::vector<MemberSeed>& members,
                    const std::vector<std::string>& staff, std::int64_t opened, std::int64_t now,
                    const std::string& today) {
    Statement insert = db.prepare(
        "INSERT INTO leads (id, name, phone, source, interest, status, note, next_follow_up, lost_reason, member_id,\n"
        "       last_contact, contacts, user_id, created_at, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    for (std::int64_t i = 0; i < scale.leads; ++i) {
        const bool recent = random() % 5 == 0;
        const std::int64_t created_at = draw_between(random, recent ? now - 30 * day_ms : opened, now - 60'000);
        const std::string status = weighted(lead_statuses, random).status;
        const bool open = status == "new" || status == "contacted" || status == "trial";
        const std::int64_t contacts = status == "new" ? 0 : draw_between(random, 1, 6);
        const std::int64_t last_contact = contacts > 0 ? draw_between(random, created_at, now) : 0;
        // A won lead became a member who joined after asking.
        std::optional<std::string> member_id;
        if (status == "won") {
            const std::size_t from = members_joined_by(members, created_at);
            if (from < members.size()) member_id = members[from + random() % std::min<std::size_t>(members.size() - from, 50)].id;
        }
        insert.reset();
        insert.bind_all(new_id(), "Lead " + std::to_string(i + 1), "011" + std::to_string(20'000'000 + i),
                        lead_sources[random() % std::size(lead_sources)], packages[random() % std::size(packages)].id,
                        status, random() % 3 == 0 ? std::optional<std::string>("Asked about the evening classes") : std::nullopt,
                        open ? std::optional<std::string>(add_days(today, draw_between(random, -10, 15))) : std::nullopt,
                        status == "lost" ? std::optional<std::string>(lost_reasons[random() % std::size(lost_reasons)])
                                         : std::nullopt,
                        member_id, contacts > 0 ? std::optional<std::int64_t>(last_contact) : std::nullopt, contacts,
                        staff[random() % staff.size()], created_at, std::max(created_at, last_contact));
        insert.run();
    }
}

// Referrals: each referred member once, brought by someone who joined before them; a few keen
// members bring many friends (the square skews the choice towards the first members).
void generate_referrals(Database& db, const ClubScale& scale, std::mt19937_64& random,
                        const std::vector<MemberSeed>& members, const std::vector<std::string>& staff) {
    std::vector<std::size_t> referred(members.size() - 1);
    for (std::size_t i = 0; i < referred.size(); ++i) referred[i] = i + 1;
    std::shuffle(referred.begin(), referred.end(), random);
    referred.resize(static_cast<std::size_t>(std::min<std::int64_t>(scale.referrals, std::ssize(referred))));
    Statement insert = db.prepare(
        "INSERT INTO referrals (id, referrer_id, referred_id, reward_days, user_id, created_at)\n"
        "VALUES (?1, ?2, ?3, 7, ?4, ?5)");
    Statement mark = db.prepare("UPDATE members SET referred_by = ?2 WHERE id = ?1");
    for (const std::size_t index : referred) {
        const double u = static_cast<double>(random() % 1'000'000) / 1'000'000.0;
        const MemberSeed& referrer = members[static_cast<std::size_t>(u * u * static_cast<double>(index))];
        const MemberSeed& member = members[index];
        insert.reset();
        insert.bind_all(new_id(), referrer.id, member.id, staff[random() % staff.size()], member.created_at);
        insert.run();
        mark.reset();
        mark.bind_all(member.id, referrer.id);
        mark.run();
    }
}

// ---- Day passes: walk-in visitors, the ones who come back and the ones who join ----

const char* const day_pass_notes[] = {"Trial before subscribing", "Came with a member", "Asked about the yearly package"};

// One visitor as the desk knows them: by phone, or by name when they gave none.
struct DayPassVisitorSeed {
    std::string name;
    std::optional<std::string> phone;
    const char* gender;
    std::optional<std::string> member_id;  // the member they became
};

struct DayPassSeed {
    std::int64_t at;
    std::size_t visitor;
    std::int64_t price;
    const char* method;
    bool linked;  // carries the visitor's member id
};

// Walk-ins over the club's years, about 45 a day in opening hours, each sold by whoever is at
// the desk. A third give no phone; one visitor in five comes back a few times within some
// weeks, under the same phone or, without one, the same name. Some became members: their
// passes carry the member's name and phone, fall in the weeks before the member joined and all
// name the member, as a conversion links every pass of the phone (a phone-less visitor's
// conversion links the pass it was made from, their last). A few passes are free; every other
// pass's "day_pass" payment joins the ledger at the pass's instant, naming the pass.
template <class AtDesk, class TakenAt, class UserOf>
void generate_day_passes(Database& db, const ClubScale& scale, std::mt19937_64& random,
                         const std::vector<MemberSeed>& members, std::int64_t opened, std::int64_t now,
                         std::vector<LedgerRow>& ledger, AtDesk at_desk, TakenAt taken_at, UserOf user_of) {
    if (scale.day_passes <= 0) return;
    const auto between = [&](std::int64_t low, std::int64_t high) { return draw_between(random, low, high); };
    const std::int64_t latest = now - 60'000;
    // Mostly the club's price of 50; now and then another between 30 and 100, or free.
    const auto draw_price = [&]() -> std::int64_t {
        const auto roll = random() % 1000;
        if (static_cast<std::int64_t>(roll) < scale.free_day_passes_per_thousand) return 0;
        return roll % 10 < 6 ? 50 : 5 * between(6, 21);
    };
    // Two to twelve visits, most often few.
    const auto return_count = [&] {
        const double u = static_cast<double>(random() % 1'000'000) / 1'000'000.0;
        return 2 + static_cast<std::int64_t>(u * u * 11);
    };
    std::vector<DayPassVisitorSeed> visitors;
    std::vector<DayPassSeed> passes;
    passes.reserve(static_cast<std::size_t>(scale.day_passes));
    const auto sell = [&](std::int64_t at, std::int64_t price, bool linked) {
        passes.push_back(DayPassSeed{at, visitors.size() - 1, random() % 10 == 0 ? draw_price() : price,
                                     payment_method(random), linked});
    };

    // The converted, among the members who joined a month or more after the opening.
    const std::size_t first_joiner = members_joined_by(members, opened + 30 * day_ms);
    std::vector<bool> converted(members.size(), false);
    const std::int64_t joiners = static_cast<std::int64_t>(members.size() - std::min(first_joiner, members.size()));
    for (std::int64_t c = 0; c < std::min(scale.converted_visitors, joiners) &&
                             std::ssize(passes) < scale.day_passes;
         ++c) {
        std::size_t m = first_joiner + random() % static_cast<std::size_t>(joiners);
        while (converted[m]) m = first_joiner + random() % static_cast<std::size_t>(joiners);
        converted[m] = true;
        const MemberSeed& member = members[m];
        const bool with_phone = random() % 3 != 0;
        visitors.push_back(DayPassVisitorSeed{member.name,
                                              with_phone ? std::optional<std::string>(member_phone(static_cast<std::int64_t>(m)))
                                                         : std::nullopt,
                                              member_gender(static_cast<std::int64_t>(m)), member.id});
        const std::int64_t count = random() % 2 ? return_count() : 1;
        const std::int64_t price = draw_price();
        // Their visits in the eight weeks before joining, the last in the week before.
        std::vector<std::int64_t> times;
        for (std::int64_t v = 0; v < count; ++v) {
            const std::int64_t earliest = v == 0 ? member.created_at - 7 * day_ms : member.created_at - 56 * day_ms;
            times.push_back(at_desk(between(std::max(earliest, opened), member.created_at - day_ms)));
        }
        std::sort(times.begin(), times.end());
        for (std::size_t v = 0; v < times.size() && std::ssize(passes) < scale.day_passes; ++v) {
            sell(times[v], price, with_phone || v + 1 == times.size());
        }
    }

    // Everyone else: "Visitor N", on a number of their own ("015…") when they give one.
    for (std::int64_t n = 1; std::ssize(passes) < scale.day_passes; ++n) {
        const bool with_phone = random() % 3 != 0;
        visitors.push_back(DayPassVisitorSeed{"Visitor " + std::to_string(n),
                                              with_phone ? std::optional<std::string>("015" + std::to_string(50'000'000 + n))
                                                         : std::nullopt,
                                              random() % 10 < 3 ? "female" : "male", std::nullopt});
        const std::int64_t count =
            static_cast<std::int64_t>(random() % 100) < scale.returning_visitors_percent ? return_count() : 1;
        const std::int64_t price = draw_price();
        std::int64_t at = between(opened, latest);
        for (std::int64_t v = 0; v < count && at <= latest && std::ssize(passes) < scale.day_passes; ++v) {
            sell(at_desk(at), price, false);
            at += between(1, 22) * day_ms + between(-3, 4) * hour_ms;
        }
    }
    std::sort(passes.begin(), passes.end(), [](const DayPassSeed& a, const DayPassSeed& b) { return a.at < b.at; });

    Statement insert = db.prepare(
        "INSERT INTO day_passes (id, full_name, phone, gender, price, method, visit_date, notes, member_id, user_id,\n"
        "       created_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    for (const DayPassSeed& pass : passes) {
        const DayPassVisitorSeed& visitor = visitors[pass.visitor];
        const std::string id = new_id();
        const int taken_by = taken_at(pass.at);
        insert.reset();
        insert.bind_all(id, visitor.name, visitor.phone, visitor.gender, pass.price, pass.method,
                        date_from_ms(pass.at, club_offset_minutes),
                        random() % 12 == 0 ? std::optional<std::string>(day_pass_notes[random() % std::size(day_pass_notes)])
                                           : std::nullopt,
                        pass.linked ? visitor.member_id : std::nullopt, user_of(taken_by), pass.at);
        insert.run();
        if (pass.price > 0) {
            ledger.push_back(LedgerRow{pass.at, -1, nullptr, "day_pass", pass.price, pass.method, taken_by, id,
                                       visitor.name, "Day pass"});
        }
    }
}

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
    const auto between = [&](std::int64_t low, std::int64_t high) { return draw_between(random, low, high); };
    const std::int64_t now = now_ms();
    const std::int64_t opened = now - scale.years * 365 * day_ms;
    const std::string today = date_from_ms(now, club_offset_minutes);
    ClubFacts facts{new_id(), {}};
    // The later club features draw from a stream of their own, so what was drawn before them
    // stays as it was.
    std::mt19937_64 features(20261215);

    Transaction transaction(db);
    db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('auto_backup', '0')");
    db.execute("INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)\n"
               "VALUES (?1, 'owner@club.bench', 'Club Owner', 'not-a-login', 1, ?2, 1)",
               facts.admin_user_id, opened);
    for (int r = 0; r < receptionist_count; ++r) {
        facts.receptionist_user_ids.push_back(new_id());
        db.execute("INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)\n"
                   "VALUES (?1, ?2, ?3, 'not-a-login', 1, ?4, 0)",
                   facts.receptionist_user_ids.back(), "reception" + std::to_string(r + 1) + "@club.bench",
                   receptionist_names[r], opened);
        db.execute("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE name = 'Reception'",
                   facts.receptionist_user_ids.back());
    }
    const auto user_of = [&](int taken_by) -> const std::string& {
        return taken_by == owner ? facts.admin_user_id : facts.receptionist_user_ids[static_cast<std::size_t>(taken_by)];
    };
    // Who clocks in: the receptionists on their rota, from the opening or the changeover, and the
    // coaches on the floor six days a week, in shifts of their own.
    std::vector<ClockingStaff> clocking;
    for (int r = 0; r < receptionist_count; ++r) {
        clocking.push_back(ClockingStaff{facts.receptionist_user_ids[static_cast<std::size_t>(r)],
                                         works_evenings(r) ? changeover_at : opens_at, closes_at - changeover_at,
                                         [r](std::int64_t day) { return works_on(day, r); }});
    }
    constexpr std::int64_t coach_shifts[] = {9, 10, 16, 17};
    for (std::int64_t c = 0; c < scale.coaches; ++c) {
        const std::string id = new_id();
        db.execute("INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)\n"
                   "VALUES (?1, ?2, ?3, 'not-a-login', 1, ?4, 0)",
                   id, "coach" + std::to_string(c + 1) + "@club.bench", "Coach " + std::to_string(c + 1), opened);
        db.execute("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE name = 'Trainer'", id);
        clocking.push_back(ClockingStaff{id, coach_shifts[c % std::ssize(coach_shifts)] * hour_ms, 7 * hour_ms,
                                         [c](std::int64_t day) { return (day + c) % 7 != 0; }});
    }
    for (const ClockingStaff& person : clocking) {
        char shift[8];
        std::snprintf(shift, sizeof shift, "%02d:%02d", static_cast<int>(person.shift_start / hour_ms),
                      static_cast<int>(person.shift_start % hour_ms / ms_per_minute));
        db.execute("UPDATE users SET shift_start = ?2 WHERE id = ?1", person.user_id, std::string(shift));
    }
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
            "       created_at, sessions_total, sessions_used, face_descriptor)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
        Statement code = db.prepare(
            "INSERT INTO qr_codes (code, batch_id, created_at, assigned_member_id, code_format) VALUES (?1, 'B-1', ?2, ?3, 'qr')");
        const PortraitSet portraits = draw_portraits();
        check_photos_decode(portraits);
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
            insert.bind_all(seed.id, seed.name, member_gender(i), member_phone(i),
                            package.price, start, end, package.id, qr, package.price - remaining, remaining,
                            remaining > 0 ? "partial" : "paid");
            if (i % scale.photo_every == 0) {
                const auto& looks = std::string_view(member_gender(i)) == "male" ? portraits.men : portraits.women;
                insert.bind(13, member_photo_data_url(looks[random() % looks.size()], i + 1, photo_data_url_bytes, random));
            } else {
                insert.bind(13, null_value);
            }
            insert.bind(14, created_at).bind(15, package.sessions).bind(16, package.sessions ? between(0, package.sessions) : 0);
            insert.bind(17, face_print(features));
            insert.run();
            code.reset();
            code.bind_all(qr, opened, seed.id);
            code.run();
            members.push_back(std::move(seed));
        }
    }
    const auto any_member = [&]() -> const MemberSeed& { return members[random() % members.size()]; };

    // Everything the desk does happens in opening hours, up to now; of today only what has been.
    const auto at_desk = [&](std::int64_t instant) {
        const std::int64_t moved = during_opening_hours(instant);
        return moved < now ? moved : instant;
    };
    // The owner takes one payment in twenty; the receptionist on duty the rest.
    const auto taken_at = [&](std::int64_t instant, int owner_percent) {
        return static_cast<int>(random() % 100) < owner_percent ? owner : receptionist_at(instant, random);
    };
    const std::int64_t first_day = local_day(opened);
    std::vector<ShiftFigures> shifts(static_cast<std::size_t>((local_day(now) - first_day + 1) * receptionist_count));
    const auto shift_of = [&](std::int64_t instant, int receptionist) -> ShiftFigures& {
        return shifts[static_cast<std::size_t>((local_day(instant) - first_day) * receptionist_count + receptionist)];
    };
    std::vector<LedgerRow> ledger;
    ledger.reserve(static_cast<std::size_t>(std::max(scale.payments, scale.subscriptions)));

    {
        Statement insert = db.prepare(
            "INSERT INTO subscriptions (id, member_id, package_id, start_date, end_date, base_price, discount, total,\n"
            "       paid, kind, user_id, created_at)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?6, ?6, ?7, ?8, ?9)");
        for (std::int64_t i = 0; i < scale.subscriptions; ++i) {
            const MemberSeed& member = members[static_cast<std::size_t>(i % scale.members)];
            const Package& package = packages[random() % 5];
            const bool first = i < scale.members;
            // A member's first subscription is sold the day they join; renewals any time after.
            const std::int64_t sold = at_desk(first ? member.created_at : between(member.created_at, now));
            const int taken_by = taken_at(sold, 5);
            const std::string start = date_from_ms(sold, club_offset_minutes);
            insert.reset();
            insert.bind_all(new_id(), member.id, package.id, start, add_days(start, package.days), package.price,
                            first ? "new" : "renewal", user_of(taken_by), sold);
            insert.run();
            ledger.push_back(LedgerRow{sold, static_cast<int>(i % scale.members), nullptr,
                                       first ? "subscription" : "renewal", package.price, payment_method(random),
                                       taken_by, std::nullopt});
        }
    }
    generate_store(db, scale, random, members, opened, now, ledger, [&](std::int64_t instant) { return at_desk(instant); },
                   [&](std::int64_t instant, int owner_percent) { return taken_at(instant, owner_percent); },
                   user_of);
    const std::vector<TrainerSeed> trainers = generate_trainers(db, scale, features, opened);
    generate_pt_sessions(db, scale, features, members, trainers, opened, now, ledger,
                         [&](std::int64_t instant) { return at_desk(instant); },
                         [&](std::int64_t instant) {
                             return features() % 20 == 0 ? owner : receptionist_at(instant, features);
                         },
                         user_of);
    {
        while (static_cast<std::int64_t>(ledger.size()) < scale.payments) {
            const LedgerKind& kind = weighted(ledger_kinds, random);
            const bool named = static_cast<int>(random() % 100) < kind.member_percent;
            const int member = named ? static_cast<int>(random() % members.size()) : -1;
            const std::int64_t taken = at_desk(between(named ? members[member].created_at : opened, now));
            ledger.push_back(LedgerRow{taken, member, kind.walk_in, kind.kind, between(kind.low, kind.high),
                                       payment_method(random), taken_at(taken, 5), std::nullopt});
        }
        // The day passes draw from a stream of their own, and their payments come on top of the
        // ledger's count, so everything drawn before stays as it was.
        std::mt19937_64 walk_ins(20261217);
        generate_day_passes(db, scale, walk_ins, members, opened, now, ledger,
                            [&](std::int64_t instant) { return at_desk(instant); },
                            [&](std::int64_t instant) {
                                return walk_ins() % 20 == 0 ? owner : receptionist_at(instant, walk_ins);
                            },
                            user_of);
        // Written in the order the desk took them, as a ledger grows.
        std::sort(ledger.begin(), ledger.end(),
                  [](const LedgerRow& a, const LedgerRow& b) { return a.created_at < b.created_at; });
        Statement insert = db.prepare(
            "INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id, created_at)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        for (const LedgerRow& row : ledger) {
            insert.reset();
            const std::optional<std::string> note = row.note ? std::optional<std::string>(row.note) : std::nullopt;
            if (row.member >= 0) {
                const MemberSeed& member = members[static_cast<std::size_t>(row.member)];
                insert.bind_all(new_id(), member.id, member.name, row.kind, row.amount, row.method, note, row.ref_id,
                                user_of(row.taken_by), row.created_at);
            } else {
                const std::optional<std::string> name = !row.visitor.empty() ? std::optional<std::string>(row.visitor)
                                                        : row.walk_in       ? std::optional<std::string>(row.walk_in)
                                                                            : std::nullopt;
                insert.bind_all(new_id(), null_value, name, row.kind, row.amount, row.method, note, row.ref_id,
                                user_of(row.taken_by), row.created_at);
            }
            insert.run();
            if (row.taken_by == owner) continue;
            ShiftFigures& shift = shift_of(row.created_at, row.taken_by);
            shift.income += row.amount;
            if (std::string_view(row.method) == "cash") shift.cash_income += row.amount;
        }
        ledger = {};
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
            visits.emplace_back(at_desk(between(members[index].created_at, now - 60'000)), index);
        }
        std::sort(visits.begin(), visits.end());
        Statement insert = db.prepare(
            "INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, ?3, ?4)");
        for (const auto& [at, index] : visits) {
            // Whoever is at the desk records the visit, a card read at the gate included.
            const int receptionist = receptionist_at(at, random);
            insert.reset();
            insert.bind_all(members[index].id, at, methods[random() % 4], user_of(receptionist));
            insert.run();
            ++shift_of(at, receptionist).checkins;
        }
    }
    {
        Statement insert = db.prepare(
            "INSERT INTO message_logs (member_id, member_name, phone, template_title, body, user_id, created_at)\n"
            "VALUES (?1, ?2, '01000000000', 'Renewal', 'Your subscription ends soon', ?3, ?4)");
        // Today's few hundred are what the top bar's list asks for on every page.
        const std::int64_t today_starts = day_start(local_day(now));
        for (std::int64_t i = 0; i < scale.messages; ++i) {
            const MemberSeed& member = any_member();
            const bool sent_today = i >= scale.messages - scale.messages_today;
            const std::int64_t sent_at =
                sent_today ? between(std::max(today_starts, member.created_at), now) : between(member.created_at, now);
            insert.reset();
            insert.bind_all(member.id, member.name, facts.admin_user_id, sent_at);
            insert.run();
        }
    }
    {
        std::vector<std::pair<std::int64_t, const ExpenseKind*>> expenses;
        expenses.reserve(static_cast<std::size_t>(scale.expenses));
        for (std::int64_t i = 0; i < scale.expenses; ++i) {
            expenses.emplace_back(at_desk(between(opened, now)), &weighted(expense_kinds, random));
        }
        std::sort(expenses.begin(), expenses.end());
        Statement insert = db.prepare(
            "INSERT INTO expenses (id, category, amount, method, note, user_id, created_at) VALUES (?1, ?2, ?3, ?4, NULL, "
            "?5, ?6)");
        for (const auto& [at, kind] : expenses) {
            const int paid_by = kind->owner_pays ? owner : receptionist_at(at, random);
            const std::int64_t amount = between(kind->low, kind->high);
            const char* method = kind->owner_pays ? "transfer" : (random() % 10 < 9 ? "cash" : "wallet");
            insert.reset();
            insert.bind_all(new_id(), kind->category, amount, method, user_of(paid_by), at);
            insert.run();
            if (paid_by == owner) continue;
            ShiftFigures& shift = shift_of(at, paid_by);
            shift.expenses += amount;
            if (std::string_view(method) == "cash") shift.cash_expenses += amount;
        }
    }
    {
        // Each receptionist closes every shift they worked: from midnight (the last closing was an
        // earlier day) to a few minutes after the shift ends. Most drawers match; some are a little off.
        Statement insert = db.prepare(
            "INSERT INTO shift_closings (id, user_id, period_from, period_to, expected_cash, counted_cash, difference,\n"
            "                total_income, total_expenses, checkins, note, created_at)\n"
            "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        for (std::int64_t day = first_day; day <= local_day(now); ++day) {
            for (int r = 0; r < receptionist_count; ++r) {
                if (!works_on(day, r)) continue;
                const std::int64_t to =
                    day_start(day) + (works_evenings(r) ? closes_at : changeover_at) + between(0, 15) * ms_per_minute;
                if (to > now) continue;
                const ShiftFigures& shift = shift_of(day_start(day), r);
                const std::int64_t expected = shift.cash_income - shift.cash_expenses;
                const std::int64_t difference = random() % 5 == 0 ? between(-50, 30) : 0;
                insert.reset();
                insert.bind_all(new_id(), user_of(r), day_start(day), to, expected, expected + difference, difference,
                                shift.income, shift.expenses, shift.checkins,
                                difference < 0 ? std::optional<std::string>("Short, counted twice") : std::nullopt, to);
                insert.run();
            }
        }
    }
    std::vector<std::string> class_trainer_ids;
    for (std::size_t t = 0; t < class_trainers; ++t) class_trainer_ids.push_back(trainers[t].id);
    generate_classes(db, scale, random, members, class_trainer_ids, opened, now);
    generate_lockers(db, scale, random, members, opened, today);
    generate_gift_cards(db, scale, random, members, opened, now, facts.admin_user_id);
    generate_families(db, scale, random, members, opened, now);
    generate_challenges(db, scale, features, today);
    generate_staff_clock(db, features, clocking, opened, now);
    generate_growth(db, scale);
    transaction.commit();
    return facts;
}

void generate_growth(Database& db, const ClubScale& scale) {
    const std::int64_t now = now_ms();
    const std::int64_t opened = now - scale.years * 365 * day_ms;
    std::vector<MemberSeed> members;
    {
        Statement statement = db.prepare("SELECT id, full_name, created_at FROM members ORDER BY created_at, id");
        while (statement.step()) members.push_back(MemberSeed{statement.text(0), statement.text(1), statement.int64(2)});
    }
    std::vector<std::string> desk_staff;
    {
        Statement statement = db.prepare(
            "SELECT id FROM users WHERE email = 'owner@club.bench' OR email LIKE 'reception%@club.bench' ORDER BY email");
        while (statement.step()) desk_staff.push_back(statement.text(0));
    }
    if (members.size() < 2 || desk_staff.empty()) throw std::runtime_error("no club to add leads and referrals to");
    // A stream of its own, so what was drawn before stays as it was.
    std::mt19937_64 growth(20261216);
    generate_leads(db, scale, growth, members, desk_staff, opened, now, date_from_ms(now, club_offset_minutes));
    generate_referrals(db, scale, growth, members, desk_staff);
}

}  // namespace zarvo::bench
