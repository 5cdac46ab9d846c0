#include "finance/cash_report.hpp"

#include <algorithm>
#include <future>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_map>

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

// Periods shorter than this read everything on the one connection: their visits are read in
// less time than a thread takes to start.
constexpr std::int64_t reader_period_ms = 7 * ms_per_day;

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

// The groups of one breakdown. A report has a handful of methods, kinds and staff, so a
// group is found by a look along a short list; a list that grows long (years of free-typed
// categories) gets a hash index.
class Breakdown {
public:
    BreakdownRow& group(std::string_view key) {
        if (index_.empty()) {
            // Staff keys are ids of one length, so the first byte rules most of them out
            // before a full comparison.
            for (BreakdownRow& row : rows_) {
                if (row.key.size() == key.size() && (key.empty() || row.key[0] == key[0]) && row.key == key) return row;
            }
        } else if (const auto found = index_.find(key); found != index_.end()) {
            return rows_[found->second];
        }
        BreakdownRow& row = rows_.emplace_back();
        row.key = key;
        if (!index_.empty()) {
            index_.emplace(row.key, rows_.size() - 1);
        } else if (rows_.size() > short_list) {
            for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(rows_[i].key, i);
        }
        return row;
    }

    // Largest amount first; equal amounts in ascending key order.
    std::vector<BreakdownRow> take_rows() && {
        std::sort(rows_.begin(), rows_.end(), [](const BreakdownRow& a, const BreakdownRow& b) {
            return a.amount != b.amount ? a.amount > b.amount : a.key < b.key;
        });
        return std::move(rows_);
    }

private:
    static constexpr std::size_t short_list = 16;
    std::vector<BreakdownRow> rows_;
    TextMap<std::size_t> index_;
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

// Prepares the statement, binds the period and the user filter as ?1 … ?4, and hands each row on.
template <class OnRow>
void for_each_row(const Database& db, std::string_view sql, std::int64_t from, std::int64_t to,
                  const std::optional<std::string>& user_id, OnRow on_row) {
    Statement statement = db.prepare(sql);
    statement.bind_all(from, to, std::int64_t{user_id ? 1 : 0}, user_id);
    while (statement.step()) on_row(statement);
}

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

// The visits and sales of a period, counted apart from the day grid: these passes may run on
// the reader connection while the grid is still being filled with the money, and their days
// are added to it afterwards.
struct PeopleCounts {
    std::map<std::int64_t, PeopleDay> days;
    PeopleDay period;  // the days added up, but each visitor counted once over the period
};

struct ReportBuilder {
    explicit ReportBuilder(std::int64_t tz_offset_minutes) : grid(tz_offset_minutes) {}

    // Adds what the visits and sales passes counted. Their days go only into rows the grid
    // already holds, seeded or made by money; the figures of other days are in the totals only.
    void add_people(const PeopleCounts& people);

    DayGrid grid;
    CashTotals totals;
    Breakdown by_method, by_kind, by_user, by_category;
    CheckedSums sums;

    void add_payment(const PaymentRowView& payment) {
        CashDayRow& day = grid.row_at(payment.created_at);
        if (payment.amount < 0) {
            const std::int64_t refunded = sums.magnitude(payment.amount);
            sums.add(day.refunds, refunded);
            sums.add(totals.refunds, refunded);
        } else if (payment.kind == "pos") {
            sums.add(day.pos_income, payment.amount);
            sums.add(totals.pos_income, payment.amount);
        } else if (is_subscription_kind(payment.kind)) {
            sums.add(day.subscription_income, payment.amount);
            sums.add(totals.subscription_income, payment.amount);
        } else {
            sums.add(day.other_income, payment.amount);
            sums.add(totals.other_income, payment.amount);
        }
        sums.add(day.income, payment.amount);
        sums.add(totals.income, payment.amount);
        ++totals.transactions;
        if (payment.method == "cash") sums.add(totals.cash_income, payment.amount);

        count_in(by_method.group(payment.method), payment.amount);
        count_in(by_kind.group(payment.kind), payment.amount);
        BreakdownRow& user = by_user.group(payment.user_id.value_or(std::string_view()));
        // The group is named after its first payment's user.
        if (user.count == 0 && payment.user_name) user.label = std::string(*payment.user_name);
        count_in(user, payment.amount);
    }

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

// The local day of each member's last counted visit.
class LastVisitDays {
public:
    // Records a visit on `day`; true when it is the member's first of that day.
    bool visit(std::string_view member, std::int64_t day) {
        auto [last_day, added] = days_.find_or_add(member);
        const bool first_that_day = added || last_day != day;
        last_day = day;
        return first_that_day;
    }

    std::int64_t members() const { return static_cast<std::int64_t>(days_.size()); }

private:
    MemberIdMap<std::int64_t> days_;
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
// Returns the period's distinct visitors.
std::int64_t count_visits(const Database& db, LocalDays& local_days, PeopleCounts& people, std::int64_t from,
                          std::int64_t to, const std::optional<std::string>& user_id) {
    LastVisitDays members;
    PeopleDays days(people.days);
    for_each_row(db, cash_report_statements().visits, from, to, user_id, [&](const Statement& row) {
        const std::int64_t day = local_days.day_of(row.int64(0));
        PeopleDay& counted = days.of(day);
        ++counted.checkins;
        if (members.visit(row.text_view(1), day)) ++counted.unique_visitors;
    });
    return members.members();
}

void count_sales(const Database& db, LocalDays& local_days, PeopleCounts& people, std::int64_t from,
                 std::int64_t to, const std::optional<std::string>& user_id) {
    PeopleDays days(people.days);
    for_each_row(db, cash_report_statements().subscriptions, from, to, user_id, [&](const Statement& row) {
        PeopleDay& counted = days.of(local_days.day_of(row.int64(0)));
        ++(row.boolean(1) ? counted.renewals : counted.new_members);
    });
}

// Both passes in the order the report reads them, so a failing read reports the same table
// whichever connection ran it.
PeopleCounts count_people(const Database& db, std::int64_t tz_offset_minutes, std::int64_t from, std::int64_t to,
                          const std::optional<std::string>& user_id) {
    LocalDays local_days(tz_offset_minutes);
    PeopleCounts people;
    const std::int64_t visitors = count_visits(db, local_days, people, from, to, user_id);
    count_sales(db, local_days, people, from, to, user_id);
    for (const auto& [day, counted] : people.days) people.period += counted;
    people.period.unique_visitors = visitors;
    return people;
}

// The visits and sales passes of one report. With a reader connection they run in a thread of
// their own while the caller reads the payments and expenses on the main connection: a year
// of a big club's visits is half a million rows, as long to read as the money. Both connections
// read the file as of one moment (`report_reader` sees to it), so the two passes see the same
// commits. Without a reader, or when no thread can be started, the passes run on the main
// connection when the counts are asked for.
class PeoplePass {
public:
    PeoplePass(const Database& db, const Database* reader, std::int64_t tz_offset_minutes, std::int64_t from,
               std::int64_t to, const std::optional<std::string>& user_id)
        : db_(db), offset_(tz_offset_minutes), from_(from), to_(to), user_id_(user_id) {
        if (!reader) return;
        try {
            // The thread gets copies of everything it reads; the future keeps any exception
            // it throws, so none leaves the thread, and `take` throws it here instead.
            running_ = std::async(std::launch::async, [reader, tz_offset_minutes, from, to, user_id] {
                return count_people(*reader, tz_offset_minutes, from, to, user_id);
            });
        } catch (const std::system_error&) {
            // No thread to be had: read on the main connection instead.
        }
    }

    // The counts; throws the DbError of a failed read. Waits for the thread, and so does the
    // destructor when the caller fails first.
    PeopleCounts take() {
        if (running_.valid()) return running_.get();
        return count_people(db_, offset_, from_, to_, user_id_);
    }

private:
    const Database& db_;
    std::int64_t offset_, from_, to_;
    const std::optional<std::string>& user_id_;
    std::future<PeopleCounts> running_;
};

void ReportBuilder::add_people(const PeopleCounts& people) {
    people.period.add_to(totals);
    for (const auto& [day, counted] : people.days) {
        // Days past the seeded grid on which no money moved get no row.
        if (CashDayRow* row = grid.existing_row(day)) counted.add_to(*row);
    }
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
    return build_cash_report(db, nullptr, from, to, tz_offset_minutes, user_id);
}

Result<CashReport> build_cash_report(const Database& db, const Database* reader, std::int64_t from, std::int64_t to,
                                     std::int64_t tz_offset_minutes, const std::optional<std::string>& user_id) {
    ReportBuilder report(tz_offset_minutes);
    CashReport result;
    result.from = from;
    result.to = to;
    result.user_id = user_id;
    try {
        report.grid.seed(from, to);
        PeoplePass people(db, reader, tz_offset_minutes, from, to, user_id);
        // The payments and expenses are written out as they are read, and only their figures are kept.
        const CashReportStatements& statements = cash_report_statements();
        JsonArrayWriter payments(report_head_room);
        PaymentNames names(db);
        for_each_row(db, statements.payments, from, to, user_id, [&](const Statement& row) {
            PaymentRowView payment = read_payment_row<std::string_view>(row);
            name_payment(names, payment);
            report.add_payment(payment);
            payments.add(payment);
        });
        JsonArrayWriter expenses;
        for_each_row(db, statements.expenses, from, to, user_id, [&](const Statement& row) {
            const ExpenseRow expense = map_expense_row(row);
            report.add_expense(expense);
            expenses.add(expense);
        });
        report.add_people(people.take());
        result.payments = std::move(payments).finish();
        result.expenses = std::move(expenses).finish();
    } catch (const DbError& error) {
        return fail(error.what());
    }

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
    const Database* reader = to - from >= reader_period_ms ? report_reader(state) : nullptr;
    Result<CashReport> report = build_cash_report(session->database(), reader, from, to, tz_offset, filter);
    if (!report) return report.take_error();
    return json_text_around(*report, &CashReport::payments);
}

void register_cash_report_commands(CommandTable& t) {
    t.add("get_cash_report", get_cash_report, {"token", "from", "to", "tzOffset", "userId"});
}

}  // namespace zarvo
