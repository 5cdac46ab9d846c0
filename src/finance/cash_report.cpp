#include "finance/cash_report.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "finance/commands.hpp"
#include "finance/expenses.hpp"
#include "finance/member_id_map.hpp"
#include "finance/payment_names.hpp"
#include "finance/payments.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// 0001-01-01 and 10000-01-01 at 00:00 UTC.
constexpr std::int64_t first_valid_instant = -62'135'596'800'000;
constexpr std::int64_t end_of_valid_instants = 253'402'300'800'000;

// The builder reads at most this many empty days ahead of the money: a period of several
// years still gets a bounded grid.
constexpr std::size_t seeded_day_limit = 1'100;

// A long period is read in chunks of whole local days by several connections side by side, each
// in a thread of its own: at most six, which leaves the rest of the read pool (a connection per
// processor, up to eight) to the other desks. A chunk is at least four days, whose visits take
// several times longer to read than a thread takes to start; a shorter period is read on the one
// connection. A year is cut into at most `most_chunks`, five or more for each connection, so that
// they share the work out evenly.
constexpr std::size_t most_report_readers = 6;
constexpr std::int64_t chunk_days = 4;
constexpr std::int64_t most_chunks = 32;

// How many rows ahead of its count a visit's member is asked for from memory (see `count_visits`).
constexpr std::size_t visits_read_ahead = 4;

// The room kept before a big list of payments for the report's figures, written in front of it
// once it is read: the days of the longest seeded grid with their figures and the breakdowns
// take some 300 KB. Figures that need more (years of free-typed categories) are written the
// slow way, the list copied after them.
constexpr std::size_t report_head_room = std::size_t{512} << 10;

std::int64_t saturate(__int128 value) {
    constexpr __int128 low = std::numeric_limits<std::int64_t>::min();
    constexpr __int128 high = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(value, low, high));
}

__int128 floor_div_wide(__int128 a, __int128 b) {
    __int128 quotient = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --quotient;
    return quotient;
}

bool is_subscription_kind(std::string_view kind) {
    return kind == "subscription" || kind == "renewal" || kind == "installment" || kind == "adjustment" ||
           kind == "qr_card";
}

// Sums that remember whether any of them left the 64-bit range; the report then fails
// instead of showing a wrapped figure.
struct CheckedSums {
    bool overflowed = false;
    void add(std::int64_t& sum, std::int64_t value) {
        if (__builtin_add_overflow(sum, value, &sum)) overflowed = true;
    }
    std::int64_t magnitude(std::int64_t negative) {
        if (negative == std::numeric_limits<std::int64_t>::min()) {
            overflowed = true;
            return 0;
        }
        return -negative;
    }
    std::int64_t difference(std::int64_t a, std::int64_t b) {
        std::int64_t result = 0;
        if (__builtin_sub_overflow(a, b, &result)) overflowed = true;
        return result;
    }
};

// Hashes and compares std::string keys with std::string_view probes, so a row's text is
// looked up without being copied first.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Keys numbered in the order they first come. A report has a handful of methods, kinds and
// staff, so a key is found by a look along a short list; a list that grows long (years of
// free-typed categories) gets a hash index.
class KeyList {
public:
    // The key's number, the next one when it is new.
    std::size_t index_of(std::string_view key) {
        if (index_.empty()) {
            // Staff keys are ids of one length, so the first byte rules most of them out
            // before a full comparison.
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                const std::string& known = keys_[i];
                if (known.size() == key.size() && (key.empty() || known[0] == key[0]) && known == key) return i;
            }
        } else if (const auto found = index_.find(key); found != index_.end()) {
            return found->second;
        }
        keys_.emplace_back(key);
        if (!index_.empty()) {
            index_.emplace(keys_.back(), keys_.size() - 1);
        } else if (keys_.size() > short_list) {
            for (std::size_t i = 0; i < keys_.size(); ++i) index_.emplace(keys_[i], i);
        }
        return keys_.size() - 1;
    }

    const std::vector<std::string>& keys() const { return keys_; }

private:
    static constexpr std::size_t short_list = 16;
    std::vector<std::string> keys_;
    TextMap<std::size_t> index_;
};

// The groups of one breakdown.
class Breakdown {
public:
    BreakdownRow& group(std::string_view key) {
        const std::size_t index = keys_.index_of(key);
        if (index == rows_.size()) rows_.emplace_back().key = key;
        return rows_[index];
    }

    // Largest amount first; equal amounts in ascending key order.
    std::vector<BreakdownRow> take_rows() && {
        std::sort(rows_.begin(), rows_.end(), [](const BreakdownRow& a, const BreakdownRow& b) {
            return a.amount != b.amount ? a.amount > b.amount : a.key < b.key;
        });
        return std::move(rows_);
    }

private:
    KeyList keys_;
    std::vector<BreakdownRow> rows_;
};

// The local day of an instant. Rows come in time order, so the day of the last call is tried
// first: the 128-bit division is done once a day instead of once a row.
class LocalDays {
public:
    explicit LocalDays(std::int64_t tz_offset_minutes) : offset_(tz_offset_minutes) {}

    std::int64_t offset() const { return offset_; }

    std::int64_t day_of(std::int64_t instant) {
        if (instant < cached_start_ || instant >= cached_end_) {
            cached_day_ = local_day_number(instant, offset_);
            cached_start_ = local_day_start(cached_day_, offset_);
            cached_end_ = local_day_start(cached_day_ + 1, offset_);
        }
        return cached_day_;
    }

private:
    std::int64_t offset_;
    // An empty range until the first call.
    std::int64_t cached_day_ = 0, cached_start_ = 0, cached_end_ = 0;
};

// The day rows by local day number; rows are found from instants that mostly come in order,
// so the last row found is tried first.
class DayGrid {
public:
    explicit DayGrid(std::int64_t tz_offset_minutes) : days_of_(tz_offset_minutes) {}

    // An empty or reversed period gets no rows, even when `to` falls after the midnight
    // that begins the day of `from`.
    void seed(std::int64_t from, std::int64_t to) {
        if (from >= to) return;
        const std::int64_t offset = days_of_.offset();
        __int128 start = local_day_start(local_day_number(from, offset), offset);
        for (std::int64_t day = local_day_number(from, offset); start < to && days_.size() < seeded_day_limit;
             ++day, start += ms_per_day) {
            row_of_day(day);
        }
    }

    // The row of the instant's day, made when missing.
    CashDayRow& row_at(std::int64_t instant) {
        const std::int64_t day = days_of_.day_of(instant);
        if (!last_ || day != last_day_) {
            last_ = &row_of_day(day);
            last_day_ = day;
        }
        return *last_;
    }

    // The row of the day when the grid holds one.
    CashDayRow* existing_row(std::int64_t day) {
        if (last_ && day == last_day_) return last_;
        const auto found = days_.find(day);
        if (found == days_.end()) return nullptr;
        last_ = &found->second;
        last_day_ = day;
        return last_;
    }

    std::vector<CashDayRow> take_rows(CheckedSums& sums) {
        std::vector<CashDayRow> rows;
        rows.reserve(days_.size());
        for (auto& [day, row] : days_) {
            row.net = sums.difference(row.income, row.expenses);
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    CashDayRow& row_of_day(std::int64_t day) {
        auto found = days_.find(day);
        if (found == days_.end()) {
            CashDayRow row;
            row.date = date_from_ms(local_day_start(day, 0), 0);
            found = days_.emplace(day, std::move(row)).first;
        }
        return found->second;
    }

    LocalDays days_of_;
    std::map<std::int64_t, CashDayRow> days_;
    CashDayRow* last_ = nullptr;
    std::int64_t last_day_ = 0;
};

// A stretch of the period, [from, to).
struct DayRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// Whole local days from the day of `from` to the day of the last instant before `to`.
std::int64_t days_in(const DayRange& range, std::int64_t tz_offset_minutes) {
    if (range.from >= range.to) return 0;
    const std::int64_t first = local_day_number(range.from, tz_offset_minutes);
    const std::int64_t last = local_day_number(range.to - 1, tz_offset_minutes);
    return last >= first ? last - first + 1 : 0;
}

// The period cut into `count` chunks of whole local days (the first from `from`, the last to
// `to`), as many days in each as can be. Chunks meet at local midnights, so each local day is
// counted in one chunk only.
std::vector<DayRange> cut_period(const DayRange& period, std::int64_t tz_offset_minutes, std::size_t count) {
    const std::int64_t days = days_in(period, tz_offset_minutes);
    const std::int64_t first_day = local_day_number(period.from, tz_offset_minutes);
    std::vector<DayRange> chunks;
    std::int64_t start = period.from;
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t day = first_day + static_cast<std::int64_t>(static_cast<__int128>(days) * i / count);
        const std::int64_t end = std::clamp(local_day_start(day, tz_offset_minutes), start, period.to);
        chunks.push_back({start, end});
        start = end;
    }
    chunks.push_back({start, period.to});
    return chunks;
}

// How many chunks a period is read in.
std::size_t chunks_for(const DayRange& period, std::int64_t tz_offset_minutes) {
    const std::int64_t full_chunks = days_in(period, tz_offset_minutes) / chunk_days;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(full_chunks, 1, most_chunks));
}

// How many connections read a period side by side, the caller's included.
std::size_t readers_for(const DayRange& period, std::int64_t tz_offset_minutes) {
    return std::min(chunks_for(period, tz_offset_minutes), most_report_readers);
}

// Binds the stretch and the user filter as ?1 … ?4 to one of the report's statements (prepared
// once per connection, see `Database::cached`), and hands each row on.
template <class OnRow>
void read_rows(Statement statement, const DayRange& range, const std::optional<std::string>& user_id, OnRow on_row) {
    statement.bind_all(range.from, range.to, std::int64_t{user_id ? 1 : 0}, user_id);
    while (statement.step()) on_row(statement);
}

// ---- Money ----

// Gives the row the names the payment row query would: the member's current name where the
// member still exists, else the name stored with the payment, and the user's name.
void name_payment(PaymentNames& names, PaymentRowView& payment) {
    if (payment.member_id) {
        if (const std::optional<std::string_view> current = names.member(*payment.member_id)) {
            payment.member_name = current;
        }
    }
    if (payment.user_id) payment.user_name = names.user(*payment.user_id);
}

// What one payment adds to the report's figures. A chunk keeps these rather than sums, and they
// are added up when the chunk is joined, in the ledger's order, as on one connection: a sum then
// leaves the 64-bit range exactly where it did there.
struct PaymentFigure {
    std::int64_t created_at = 0;
    std::int64_t amount = 0;
    // The payment's groups, numbered in the chunk's key lists.
    std::uint32_t method = 0;
    std::uint32_t kind = 0;
    std::uint32_t user = 0;
};

// The payments of one chunk: their rows as JSON, separated by commas so that the chunks' texts
// join into one list, and their figures.
struct ChunkPayments {
    ReplyText rows;
    std::vector<PaymentFigure> figures;
    KeyList methods, kinds, users;
    std::vector<std::optional<std::string>> user_names;  // by the numbers of `users`

    void add(const PaymentRowView& payment) {
        if (!rows.empty()) rows += ',';
        JsonCodec<PaymentRowView>::append(rows, payment);
        const std::size_t user = users.index_of(payment.user_id.value_or(std::string_view()));
        if (user == user_names.size()) user_names.emplace_back(payment.user_name);
        figures.push_back(PaymentFigure{payment.created_at, payment.amount,
                                        static_cast<std::uint32_t>(methods.index_of(payment.method)),
                                        static_cast<std::uint32_t>(kinds.index_of(payment.kind)),
                                        static_cast<std::uint32_t>(user)});
    }
};

// Where a payment's amount goes among the day's and the period's incomes.
enum class IncomeLine { subscription, pos, other };

IncomeLine income_line_of(std::string_view kind) {
    if (kind == "pos") return IncomeLine::pos;
    return is_subscription_kind(kind) ? IncomeLine::subscription : IncomeLine::other;
}

// ---- Visits and sales ----

// What the visits and sales passes count on one local day.
struct PeopleDay {
    std::int64_t checkins = 0;
    std::int64_t unique_visitors = 0;
    std::int64_t new_members = 0;
    std::int64_t renewals = 0;

    // Adds these counts to figures that hold the same four: another day's, a report's day row, its totals.
    template <class Figures>
    void add_to(Figures& figures) const {
        figures.checkins += checkins;
        figures.unique_visitors += unique_visitors;
        figures.new_members += new_members;
        figures.renewals += renewals;
    }

    PeopleDay& operator+=(const PeopleDay& other) {
        other.add_to(*this);
        return *this;
    }
};

// The visits and sales of a period, counted apart from the day grid and added to it once the
// money is in.
struct PeopleCounts {
    std::map<std::int64_t, PeopleDay> days;
    PeopleDay period;  // the days added up, but each visitor counted once over the period
};

// The local day of each member's last counted visit.
//
// A year of a big club's visits looks some twenty thousand members up half a million times in no
// order, and a lookup mostly waits for memory that is not in the processor's cache. So a slot
// holds the member's id itself beside the day, in one cache line, where ids kept in a buffer of
// their own cost a second wait; and a visit's slot is asked for ahead (`expect`) while the
// statement reads the next rows, and only looked at then (`visit`). An id too long for a slot
// (never one the program makes) is kept in a map of its own.
class LastVisitDays {
public:
    static constexpr std::size_t longest_slot_id = 47;

    static std::uint64_t hash_of(std::string_view member) { return std::hash<std::string_view>{}(member); }

    // Starts fetching the slot of a member whose visit comes soon.
    void expect(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    // Records a visit on `day`; true when it is the member's first of that day.
    bool visit(std::string_view member, std::uint64_t hash, std::int64_t day) {
        const auto [last_day, added] =
            member.size() > longest_slot_id ? find_or_add_long(member) : find_or_add(member, hash);
        const bool first_that_day = added || *last_day != day;
        *last_day = day;
        return first_that_day;
    }

    // Counts the members of another connection's visits among these. Connections read different
    // days, so their last days no longer matter.
    void add_members_of(const LastVisitDays& other) {
        for (const Slot& slot : other.slots_) {
            if (slot.id_length != 0) find_or_add(slot.member(), slot.hash);
        }
        other.long_ids_.for_each([&](std::string_view member, std::int64_t) { long_ids_.find_or_add(member); });
    }

    std::int64_t members() const { return static_cast<std::int64_t>(count_ + long_ids_.size()); }

private:
    struct alignas(64) Slot {
        std::uint64_t hash = 0;
        std::int64_t day = 0;
        std::uint8_t id_length = 0;  // 0: a free slot; else the id's length + 1
        char id[longest_slot_id];

        std::string_view member() const { return {id, static_cast<std::size_t>(id_length - 1)}; }
    };

    // The member's day, and true when the member was added just now.
    std::pair<std::int64_t*, bool> find_or_add(std::string_view member, std::uint64_t hash) {
        Slot* slot = slot_of(member, hash);
        if (slot->id_length != 0) return {&slot->day, false};
        if ((count_ + 1) * 4 > slots_.size() * 3) {
            grow();
            slot = slot_of(member, hash);
        }
        slot->hash = hash;
        slot->id_length = static_cast<std::uint8_t>(member.size() + 1);
        std::memcpy(slot->id, member.data(), member.size());
        ++count_;
        return {&slot->day, true};
    }

    std::pair<std::int64_t*, bool> find_or_add_long(std::string_view member) {
        auto [day, added] = long_ids_.find_or_add(member);
        return {&day, added};
    }

    // The member's slot, or the free slot where it would go.
    Slot* slot_of(std::string_view member, std::uint64_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id_length == 0 || (slot.hash == hash && slot.member() == member)) return &slot;
        }
    }

    // Twice the size at a time; the slots keep their hashes, so nothing is hashed again.
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id_length == 0) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].id_length != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_ = std::vector<Slot>(1024);  // a power of two, at most three quarters full
    std::size_t count_ = 0;
    MemberIdMap<std::int64_t> long_ids_;
};

// The counts of one day; visits come in time order, so the day of the last call is tried first.
class PeopleDays {
public:
    explicit PeopleDays(std::map<std::int64_t, PeopleDay>& days) : days_(days) {}

    PeopleDay& of(std::int64_t day) {
        if (!last_ || day != last_day_) {
            last_ = &days_[day];
            last_day_ = day;
        }
        return *last_;
    }

private:
    std::map<std::int64_t, PeopleDay>& days_;
    PeopleDay* last_ = nullptr;
    std::int64_t last_day_ = 0;
};

// Visits, read in time order from the index on (timestamp, member_id, user_id) and grouped
// by local day here. Grouping a year of visits by a date computed in SQL costs a sort of
// every visit and a second pass for the period's distinct members; this is one pass.
void count_visits(const Database& db, LocalDays& local_days, PeopleCounts& people, LastVisitDays& visitors,
                  const DayRange& range, const std::optional<std::string>& user_id) {
    PeopleDays days(people.days);
    const auto count_visitor = [&](std::string_view member, std::uint64_t hash, std::int64_t day) {
        if (visitors.visit(member, hash, day)) ++days.of(day).unique_visitors;
    };
    // Each visit is counted as a visitor a few rows late: its member's slot is fetched while the
    // statement reads the rows after it (see `LastVisitDays`). The member's id is copied, since the
    // row's text goes with the next step.
    struct PendingVisit {
        std::array<char, LastVisitDays::longest_slot_id> id;
        std::size_t length = 0;
        std::uint64_t hash = 0;
        std::int64_t day = 0;

        std::string_view member() const { return {id.data(), length}; }
    };
    std::array<PendingVisit, visits_read_ahead> pending;
    std::size_t read = 0;  // visits read so far; the last `visits_read_ahead` of them are pending
    read_rows(db.cached(cash_report_statements().visits), range, user_id, [&](const Statement& row) {
        const std::int64_t day = local_days.day_of(row.int64(0));
        ++days.of(day).checkins;
        const std::string_view member = row.text_view(1);
        const std::uint64_t hash = LastVisitDays::hash_of(member);
        if (member.size() > LastVisitDays::longest_slot_id) {
            count_visitor(member, hash, day);
            return;
        }
        visitors.expect(hash);
        PendingVisit& visit = pending[read++ % visits_read_ahead];
        if (read > visits_read_ahead) count_visitor(visit.member(), visit.hash, visit.day);
        std::memcpy(visit.id.data(), member.data(), member.size());
        visit.length = member.size();
        visit.hash = hash;
        visit.day = day;
    });
    for (std::size_t i = read - std::min(read, visits_read_ahead); i < read; ++i) {
        const PendingVisit& visit = pending[i % visits_read_ahead];
        count_visitor(visit.member(), visit.hash, visit.day);
    }
}

void count_sales(const Database& db, LocalDays& local_days, PeopleCounts& people, const DayRange& range,
                 const std::optional<std::string>& user_id) {
    PeopleDays days(people.days);
    read_rows(db.cached(cash_report_statements().subscriptions), range, user_id, [&](const Statement& row) {
        PeopleDay& counted = days.of(local_days.day_of(row.int64(0)));
        ++(row.boolean(1) ? counted.renewals : counted.new_members);
    });
}

// ---- The figures ----

struct ReportBuilder {
    explicit ReportBuilder(std::int64_t tz_offset_minutes) : grid(tz_offset_minutes) {}

    // Adds a chunk's payments, one by one in the order they were read.
    void add_payments(const ChunkPayments& chunk);

    // Adds what the visits and sales passes counted. Their days go only into rows the grid
    // already holds, seeded or made by money; the figures of other days are in the totals only.
    void add_people(const PeopleCounts& people);

    DayGrid grid;
    CashTotals totals;
    Breakdown by_method, by_kind, by_user, by_category;
    CheckedSums sums;

    void add_expense(const ExpenseRow& expense) {
        CashDayRow& day = grid.row_at(expense.created_at);
        sums.add(day.expenses, expense.amount);
        sums.add(totals.expenses, expense.amount);
        if (expense.method == "cash") sums.add(totals.cash_expenses, expense.amount);
        count_in(by_category.group(expense.category), expense.amount);
    }

    void count_in(BreakdownRow& row, std::int64_t amount) {
        sums.add(row.amount, amount);
        ++row.count;
    }
};

// The rows of a breakdown for a chunk's keys, made when missing. Every row is made before any is
// pointed at, and none is added while the chunk's payments are, so these stay where they are.
std::vector<BreakdownRow*> rows_for(Breakdown& breakdown, const KeyList& keys) {
    for (const std::string& key : keys.keys()) breakdown.group(key);
    std::vector<BreakdownRow*> rows;
    rows.reserve(keys.keys().size());
    for (const std::string& key : keys.keys()) rows.push_back(&breakdown.group(key));
    return rows;
}

void ReportBuilder::add_payments(const ChunkPayments& chunk) {
    const std::vector<BreakdownRow*> methods = rows_for(by_method, chunk.methods);
    const std::vector<BreakdownRow*> kinds = rows_for(by_kind, chunk.kinds);
    const std::vector<BreakdownRow*> users = rows_for(by_user, chunk.users);
    std::vector<IncomeLine> lines;
    for (const std::string& kind : chunk.kinds.keys()) lines.push_back(income_line_of(kind));
    std::vector<bool> cash;
    for (const std::string& method : chunk.methods.keys()) cash.push_back(method == "cash");

    for (const PaymentFigure& payment : chunk.figures) {
        CashDayRow& day = grid.row_at(payment.created_at);
        if (payment.amount < 0) {
            const std::int64_t refunded = sums.magnitude(payment.amount);
            sums.add(day.refunds, refunded);
            sums.add(totals.refunds, refunded);
        } else if (lines[payment.kind] == IncomeLine::pos) {
            sums.add(day.pos_income, payment.amount);
            sums.add(totals.pos_income, payment.amount);
        } else if (lines[payment.kind] == IncomeLine::subscription) {
            sums.add(day.subscription_income, payment.amount);
            sums.add(totals.subscription_income, payment.amount);
        } else {
            sums.add(day.other_income, payment.amount);
            sums.add(totals.other_income, payment.amount);
        }
        sums.add(day.income, payment.amount);
        sums.add(totals.income, payment.amount);
        ++totals.transactions;
        if (cash[payment.method]) sums.add(totals.cash_income, payment.amount);

        count_in(*methods[payment.method], payment.amount);
        count_in(*kinds[payment.kind], payment.amount);
        BreakdownRow& user = *users[payment.user];
        // The group is named after its first payment's user.
        const std::optional<std::string>& user_name = chunk.user_names[payment.user];
        if (user.count == 0 && user_name) user.label = *user_name;
        count_in(user, payment.amount);
    }
}

void ReportBuilder::add_people(const PeopleCounts& people) {
    people.period.add_to(totals);
    for (const auto& [day, counted] : people.days) {
        // Days past the seeded grid on which no money moved get no row.
        if (CashDayRow* row = grid.existing_row(day)) counted.add_to(*row);
    }
}

// ---- Reading a period in chunks, side by side ----

// The report's reads in the order whose first failure is the report's error, wherever each ran.
enum class ReportStage { payments, expenses, visits, sales };

struct StageFailure {
    ReportStage stage = ReportStage::payments;
    std::string text;
};

// The failure of the read that comes first in the report's order, if any.
std::optional<StageFailure> first_failure(const std::vector<StageFailure>& failures) {
    const auto first = std::min_element(failures.begin(), failures.end(),
                                        [](const StageFailure& a, const StageFailure& b) { return a.stage < b.stage; });
    if (first == failures.end()) return std::nullopt;
    return *first;
}

// What one chunk of the period read on its connection.
struct ChunkRead {
    ChunkPayments payments;
    PeopleCounts people;  // the chunk's days; the period's figures come from joining the chunks
    std::vector<StageFailure> failures;  // of the reads that failed
};

// Runs one read of a chunk; a failed read is kept with its stage, and the other reads still run,
// so that the report's error is the first in the report's order whichever stage failed first here.
template <class Read>
void run_stage(ReportStage stage, std::vector<StageFailure>& failures, Read read) {
    try {
        read();
    } catch (const DbError& error) {
        failures.push_back(StageFailure{stage, error.what()});
    }
}

// A period's payments, visits and sales, read in chunks of whole days by several connections side
// by side. Each connection takes the next chunk not yet taken, so one whose thread gets less of a
// busy processor reads fewer of them. A finished chunk is joined to the chunks before it as soon
// as they are all in, by whichever thread finished the last of them: its payment rows are copied
// after theirs into the period's list, its payments' figures added to the report in the ledger's
// order, its days added to theirs. Little is left to do once the last chunk is in.
class ChunkedPeriod {
public:
    ChunkedPeriod(ReportBuilder& report, std::vector<DayRange> chunks, std::int64_t tz_offset_minutes,
                  const std::optional<std::string>& user_id)
        : report_(report), ranges_(std::move(chunks)), waiting_(ranges_.size()), tz_offset_(tz_offset_minutes),
          user_id_(user_id) {
        list_.keep_room_before(report_head_room);
        list_ += '[';
    }

    // The name book the payments are read with, or nullptr when it could not be read (the payments
    // are then not read). Every thread waits for it before its first payments, so it must be given
    // on every path, exceptions included. With more than one connection it must hold every member
    // already, and is then only read.
    void give_names(PaymentNames* names) { names_given_.set_value(names); }

    // Reads chunks on `db` until none is left. Called by each connection's thread.
    void read_chunks(const Database& db) {
        const UnmappedReads unmapped(db);
        // A member's last visit day is kept across the connection's chunks: they hold different
        // days, so a visit on a day of a later chunk is always the member's first of that day.
        LastVisitDays visitors;
        for (std::size_t index = next_++; index < ranges_.size(); index = next_++) {
            ChunkRead chunk = read_chunk(db, ranges_[index], visitors);
            const std::lock_guard lock(joining_);
            waiting_[index].emplace(std::move(chunk));
            join_waiting_chunks();
        }
        const std::lock_guard lock(joining_);
        if (visitors_.members() == 0) {
            visitors_ = std::move(visitors);
        } else {
            visitors_.add_members_of(visitors);
        }
    }

    // Once every thread is done: what failed, or else the period's list and counts.
    const std::vector<StageFailure>& failures() const { return failures_; }
    JsonArrayText take_list() && {
        list_ += ']';
        return JsonArrayText{std::move(list_)};
    }
    PeopleCounts take_people() && {
        for (const auto& [day, counted] : people_.days) people_.period += counted;
        people_.period.unique_visitors = visitors_.members();
        return std::move(people_);
    }

private:
    // The visits and sales come first: the first chunks' are read while the name book is.
    ChunkRead read_chunk(const Database& db, const DayRange& range, LastVisitDays& visitors) {
        ChunkRead chunk;
        LocalDays local_days(tz_offset_);
        run_stage(ReportStage::visits, chunk.failures,
                  [&] { count_visits(db, local_days, chunk.people, visitors, range, user_id_); });
        run_stage(ReportStage::sales, chunk.failures,
                  [&] { count_sales(db, local_days, chunk.people, range, user_id_); });
        PaymentNames* names = names_.get();
        if (!names) return chunk;
        // As long as the longest chunk's so far, so that a chunk's text and figures seldom grow.
        chunk.payments.rows.reserve(longest_rows_ / 4 * 5);
        chunk.payments.figures.reserve(most_payments_ / 4 * 5);
        run_stage(ReportStage::payments, chunk.failures, [&] {
            read_rows(db.cached(cash_report_statements().payments), range, user_id_, [&](const Statement& row) {
                PaymentRowView payment = read_payment_row<std::string_view>(row);
                name_payment(*names, payment);
                chunk.payments.add(payment);
            });
        });
        raise_to(longest_rows_, chunk.payments.rows.size());
        raise_to(most_payments_, chunk.payments.figures.size());
        return chunk;
    }

    static void raise_to(std::atomic<std::size_t>& most, std::size_t value) {
        std::size_t known = most.load(std::memory_order_relaxed);
        while (value > known && !most.compare_exchange_weak(known, value, std::memory_order_relaxed)) {
        }
    }

    // With `joining_` held.
    void join_waiting_chunks() {
        for (; joined_ < waiting_.size() && waiting_[joined_]; ++joined_) {
            join(*waiting_[joined_]);
            waiting_[joined_].reset();  // its text's memory goes back for the chunks still to come
        }
    }

    void join(const ChunkRead& chunk) {
        failures_.insert(failures_.end(), chunk.failures.begin(), chunk.failures.end());
        // A report with a failed read is never given, so nothing more is joined.
        if (!failures_.empty()) return;
        append_rows(chunk.payments.rows);
        report_.add_payments(chunk.payments);
        for (const auto& [day, counted] : chunk.people.days) people_.days[day] += counted;
    }

    // The list is made as long as the chunks joined so far promise for the whole period, so that
    // it grows a few times at most, each time into a block the reply pool keeps when it has one.
    void append_rows(const ReplyText& rows) {
        if (rows.empty()) return;
        const std::size_t needed = list_.size() + 1 + rows.size() + 1;
        if (needed > list_.capacity()) list_.reserve(std::max(needed, needed / (joined_ + 1) * ranges_.size()));
        if (list_.size() > 1) list_ += ',';
        list_ += std::string_view(rows);
    }

    ReportBuilder& report_;
    std::promise<PaymentNames*> names_given_;
    const std::shared_future<PaymentNames*> names_ = names_given_.get_future().share();
    const std::vector<DayRange> ranges_;
    std::atomic<std::size_t> next_{0};  // the next chunk to take
    std::atomic<std::size_t> longest_rows_{0};
    std::atomic<std::size_t> most_payments_{0};

    std::mutex joining_;  // guards what follows, and `report_` while chunks are read
    std::vector<std::optional<ChunkRead>> waiting_;  // finished chunks not yet joined
    std::size_t joined_ = 0;
    ReplyText list_;
    PeopleCounts people_;
    LastVisitDays visitors_;
    std::vector<StageFailure> failures_;

    const std::int64_t tz_offset_;
    const std::optional<std::string>& user_id_;
};

// A connection reading chunks in a thread of its own, or when no thread can be had, in the
// caller's when it waits for it. The future keeps any exception other than a failed read and
// throws it to the caller.
std::future<void> start_reading(ChunkedPeriod& period, const Database& db) {
    const auto read = [&period, &db] { period.read_chunks(db); };
    try {
        return std::async(std::launch::async, read);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, read);
    }
}

// The expenses of a period, a few thousand a year, read whole on one connection; their figures are
// added once the chunks are in.
struct ExpensesRead {
    std::vector<ExpenseRow> rows;
    JsonArrayWriter list;
};

ExpensesRead read_expenses(const Database& db, const DayRange& period, const std::optional<std::string>& user_id,
                           std::vector<StageFailure>& failures) {
    ExpensesRead expenses;
    run_stage(ReportStage::expenses, failures, [&] {
        read_rows(db.cached(cash_report_statements().expenses), period, user_id, [&](const Statement& row) {
            const ExpenseRow& expense = expenses.rows.emplace_back(map_expense_row(row));
            expenses.list.add(expense);
        });
    });
    return expenses;
}

}  // namespace

const CashReportStatements& cash_report_statements() {
    static const CashReportStatements statements{
        // The payment row query's columns, with the stored member name and no user name: the
        // names come from `PaymentNames`.
        "SELECT p.id, p.member_id, p.member_name, p.kind, p.amount, p.method, p.note,\n"
        "        p.ref_id, p.user_id, NULL, p.created_at\n"
        "     FROM payments p\n"
        " WHERE p.created_at >= ?1 AND p.created_at < ?2 AND (?3 = 0 OR p.user_id = ?4) ORDER BY p.created_at ASC",
        std::string(expense_row_select) +
            " WHERE e.created_at >= ?1 AND e.created_at < ?2 AND (?3 = 0 OR e.user_id = ?4) ORDER BY e.created_at ASC",
        "SELECT timestamp, member_id FROM attendance_logs\n"
        " WHERE timestamp >= ?1 AND timestamp < ?2 AND (?3 = 0 OR user_id = ?4)\n"
        " ORDER BY timestamp",
        "SELECT created_at, kind = 'renewal' FROM subscriptions\n"
        " WHERE created_at >= ?1 AND created_at < ?2 AND (?3 = 0 OR user_id = ?4)",
    };
    return statements;
}

std::int64_t local_day_number(std::int64_t instant, std::int64_t tz_offset_minutes) {
    return saturate(floor_div_wide(static_cast<__int128>(instant) + static_cast<__int128>(tz_offset_minutes) * ms_per_minute,
                              ms_per_day));
}

std::int64_t local_day_start(std::int64_t day_number, std::int64_t tz_offset_minutes) {
    return saturate(static_cast<__int128>(day_number) * ms_per_day -
                    static_cast<__int128>(tz_offset_minutes) * ms_per_minute);
}

std::optional<Error> check_report_period(std::int64_t from, std::int64_t to) {
    const auto valid = [](std::int64_t instant) {
        return instant >= first_valid_instant && instant < end_of_valid_instants;
    };
    if (valid(from) && valid(to)) return std::nullopt;
    return fail(pick_text("الفترة غير صحيحة", "Invalid period"));
}

Result<CashReport> build_cash_report(const Database& db, std::int64_t from, std::int64_t to,
                                     std::int64_t tz_offset_minutes, const std::optional<std::string>& user_id) {
    return build_cash_report(db, std::span<const Database* const>(), from, to, tz_offset_minutes, user_id);
}

Result<CashReport> build_cash_report(const Database& db, const Database* reader, std::int64_t from, std::int64_t to,
                                     std::int64_t tz_offset_minutes, const std::optional<std::string>& user_id) {
    const std::span<const Database* const> readers(&reader, reader ? 1 : 0);
    return build_cash_report(db, readers, from, to, tz_offset_minutes, user_id);
}

Result<CashReport> build_cash_report(const Database& db, std::span<const Database* const> readers, std::int64_t from,
                                     std::int64_t to, std::int64_t tz_offset_minutes,
                                     const std::optional<std::string>& user_id) {
    // A period's rows are read once: the pages they lie in need not stay in the program's memory.
    const UnmappedReads unmapped(db);
    const DayRange whole{from, to};
    const std::size_t helpers = std::min(readers_for(whole, tz_offset_minutes) - 1, readers.size());
    ReportBuilder report(tz_offset_minutes);
    report.grid.seed(from, to);
    std::optional<PaymentNames> names;
    ChunkedPeriod period(report, cut_period(whole, tz_offset_minutes, chunks_for(whole, tz_offset_minutes)),
                         tz_offset_minutes, user_id);
    // While the other connections start on their chunks' visits, this one reads the name book, one
    // for all of them: with more than one it reads every member's name at once, instead of on
    // demand in each. Then the expenses, and then it takes chunks too.
    std::vector<std::future<void>> reading;
    std::vector<StageFailure> failures;
    try {
        for (std::size_t i = 0; i < helpers; ++i) reading.push_back(start_reading(period, *readers[i]));
        run_stage(ReportStage::payments, failures, [&] {
            names.emplace(db);
            if (helpers > 0) names->read_every_member();
        });
    } catch (...) {
        // The threads already started wait for the book: they must not wait for ever.
        period.give_names(nullptr);
        throw;
    }
    period.give_names(failures.empty() ? &*names : nullptr);
    ExpensesRead expenses = read_expenses(db, whole, user_id, failures);
    period.read_chunks(db);
    for (std::future<void>& helper : reading) helper.get();

    failures.insert(failures.end(), period.failures().begin(), period.failures().end());
    if (const std::optional<StageFailure> failure = first_failure(failures)) return fail(failure->text);
    for (const ExpenseRow& expense : expenses.rows) report.add_expense(expense);
    report.add_people(std::move(period).take_people());

    CashReport result;
    result.from = from;
    result.to = to;
    result.user_id = user_id;
    result.payments = std::move(period).take_list();
    result.expenses = std::move(expenses.list).finish();
    CheckedSums& sums = report.sums;
    CashTotals& totals = report.totals;
    result.days = report.grid.take_rows(sums);
    totals.net = sums.difference(totals.income, totals.expenses);
    totals.expected_cash = sums.difference(totals.cash_income, totals.cash_expenses);
    if (sums.overflowed) return fail(invalid_amount_text());
    result.totals = totals;
    result.by_method = std::move(report.by_method).take_rows();
    result.by_kind = std::move(report.by_kind).take_rows();
    result.by_user = std::move(report.by_user).take_rows();
    result.expenses_by_category = std::move(report.by_category).take_rows();
    return result;
}

Result<JsonArrayText> get_cash_report(AppState& state, const std::string& token, std::int64_t from, std::int64_t to,
                                      std::int64_t tz_offset, const std::optional<std::string>& user_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"cashbox", "view"}, {"reports", "view"}})) return *denied;
    if (auto refused = check_report_period(from, to)) return *refused;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    // The drawer holds both genders' money, so a gender scope does not narrow the report.
    std::optional<std::string> filter = session->user_id;
    if (has_permission(*session, "cashbox", "view_all") || has_permission(*session, "reports", "view")) {
        filter.reset();
        if (user_id && !user_id->empty()) filter = user_id;
    }
    const std::vector<const Database*> readers = report_readers(state, readers_for({from, to}, tz_offset) - 1);
    Result<CashReport> report = build_cash_report(session->database(), readers, from, to, tz_offset, filter);
    if (!report) return report.take_error();
    return json_text_around(*report, &CashReport::payments);
}

void register_cash_report_commands(CommandTable& t) {
    t.add("get_cash_report", get_cash_report, {"token", "from", "to", "tzOffset", "userId"});
}

}  // namespace zarvo
