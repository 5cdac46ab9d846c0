/*
 * Supplies the SQL that builds the database schema, as three constant texts that the functions at
 * the end hand out as views. Start-up runs the first batch, adds the member columns and those of
 * the other tables, runs the second batch, and only then creates the visit totals with their
 * triggers. The texts are split because the later ones name columns or tables that exist only once
 * the earlier steps are done. Each CREATE carries IF NOT EXISTS, so a repeated run leaves existing
 * objects alone; for the same reason, editing a statement here does not alter a table, index or
 * trigger that a file already has.
 */
#include "db/schema_tables.hpp"

namespace zarvo {

namespace {

// Columns that a table gained after its first version are not in these statements:
// the column additions at start-up give them to new and old files alike, in one order.
constexpr std::string_view first_batch = R"sql(
CREATE TABLE IF NOT EXISTS members (
    id TEXT PRIMARY KEY,
    full_name TEXT NOT NULL,
    gender TEXT NOT NULL,
    phone_number TEXT NOT NULL,
    subscription_price INTEGER NOT NULL,
    subscription_start_date TEXT NOT NULL,
    subscription_end_date TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS packages (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    price INTEGER NOT NULL,
    duration_days INTEGER NOT NULL,
    notes TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS offers (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    offer_type TEXT NOT NULL,
    value INTEGER NOT NULL,
    active INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS qr_codes (
    code TEXT PRIMARY KEY,
    batch_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    assigned_member_id TEXT,
    code_format TEXT NOT NULL DEFAULT 'qr'
);

CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS attendance_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    timestamp INTEGER NOT NULL,
    method TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS family_groups (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    discount_pct INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS lockers (
    id TEXT PRIMARY KEY,
    number TEXT NOT NULL UNIQUE,
    size TEXT NOT NULL DEFAULT 'small',
    price_month INTEGER NOT NULL DEFAULT 0,
    member_id TEXT,
    start_date TEXT,
    end_date TEXT,
    note TEXT,
    created_at INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS classes (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    trainer_id TEXT,
    start_ts INTEGER NOT NULL,
    duration_min INTEGER NOT NULL DEFAULT 60,
    capacity INTEGER NOT NULL DEFAULT 10,
    price INTEGER NOT NULL DEFAULT 0,
    note TEXT,
    created_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_classes_start ON classes(start_ts);

CREATE TABLE IF NOT EXISTS class_bookings (
    id TEXT PRIMARY KEY,
    class_id TEXT NOT NULL,
    member_id TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT 0,
    UNIQUE(class_id, member_id)
);

CREATE TABLE IF NOT EXISTS pt_sessions (
    id TEXT PRIMARY KEY,
    trainer_id TEXT NOT NULL,
    member_id TEXT,
    amount INTEGER NOT NULL DEFAULT 0,
    commission INTEGER NOT NULL DEFAULT 0,
    method TEXT,
    note TEXT,
    user_id TEXT,
    created_at INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS staff_attendance (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    date TEXT NOT NULL,
    check_in INTEGER NOT NULL,
    check_out INTEGER
);
CREATE INDEX IF NOT EXISTS idx_staff_att ON staff_attendance(date, user_id);

CREATE TABLE IF NOT EXISTS member_contracts (
    id TEXT PRIMARY KEY,
    member_id TEXT NOT NULL,
    signature TEXT NOT NULL,
    terms TEXT NOT NULL,
    signed_at INTEGER NOT NULL,
    user_id TEXT
);

CREATE TABLE IF NOT EXISTS gift_cards (
    code TEXT PRIMARY KEY,
    package_id TEXT,
    amount INTEGER NOT NULL DEFAULT 0,
    buyer_name TEXT NOT NULL,
    buyer_phone TEXT,
    recipient_name TEXT NOT NULL,
    recipient_phone TEXT,
    message TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    created_at INTEGER NOT NULL DEFAULT 0,
    expires_at TEXT,
    user_id TEXT,
    redeemed_member_id TEXT,
    redeemed_at INTEGER
);

CREATE TABLE IF NOT EXISTS challenges (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'visits',
    target INTEGER NOT NULL,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    prize TEXT,
    created_at INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS leads (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    phone TEXT NOT NULL,
    source TEXT,
    interest TEXT,
    status TEXT NOT NULL DEFAULT 'new',
    note TEXT,
    next_follow_up TEXT,
    lost_reason TEXT,
    member_id TEXT,
    last_contact INTEGER,
    contacts INTEGER NOT NULL DEFAULT 0,
    user_id TEXT,
    created_at INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_leads_status ON leads(status, next_follow_up);

CREATE TABLE IF NOT EXISTS referrals (
    id TEXT PRIMARY KEY,
    referrer_id TEXT NOT NULL,
    referred_id TEXT NOT NULL,
    reward_days INTEGER NOT NULL DEFAULT 0,
    user_id TEXT,
    created_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_referrals_referrer ON referrals(referrer_id);

CREATE TABLE IF NOT EXISTS subscription_freezes (
    id TEXT PRIMARY KEY,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    reason TEXT,
    status TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS products (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    category TEXT,
    price INTEGER NOT NULL,
    stock_quantity INTEGER NOT NULL DEFAULT 0,
    min_stock_alert INTEGER NOT NULL DEFAULT 5,
    tax_applicable INTEGER NOT NULL DEFAULT 1,
    loyalty_points INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS orders (
    id TEXT PRIMARY KEY,
    member_id TEXT REFERENCES members(id) ON DELETE SET NULL,
    total_amount INTEGER NOT NULL,
    tax_amount INTEGER NOT NULL,
    discount_amount INTEGER NOT NULL,
    loyalty_points_earned INTEGER NOT NULL DEFAULT 0,
    loyalty_points_spent INTEGER NOT NULL DEFAULT 0,
    payment_status TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS order_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    product_id TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    unit_price INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS trainers (
    id TEXT PRIMARY KEY,
    full_name TEXT NOT NULL,
    specialty TEXT,
    phone TEXT,
    bio TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS trainer_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    trainer_id TEXT NOT NULL REFERENCES trainers(id) ON DELETE CASCADE,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    note TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS workout_plans (
    id TEXT PRIMARY KEY,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    trainer_id TEXT REFERENCES trainers(id) ON DELETE SET NULL,
    name TEXT NOT NULL,
    goal TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS workout_exercises (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    plan_id TEXT NOT NULL REFERENCES workout_plans(id) ON DELETE CASCADE,
    exercise_name TEXT NOT NULL,
    sets INTEGER,
    reps INTEGER,
    weight_kg REAL,
    notes TEXT
);

CREATE TABLE IF NOT EXISTS bookings (
    id TEXT PRIMARY KEY,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    trainer_id TEXT REFERENCES trainers(id) ON DELETE SET NULL,
    booking_type TEXT NOT NULL,
    start_time INTEGER NOT NULL,
    end_time INTEGER NOT NULL,
    status TEXT NOT NULL,
    recurring_rule TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS member_progress (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    weight_kg REAL,
    body_fat_pct REAL,
    chest_cm REAL,
    waist_cm REAL,
    hips_cm REAL,
    recorded_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    email TEXT UNIQUE NOT NULL,
    full_name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    last_login INTEGER,
    created_at INTEGER NOT NULL,
    is_super_admin INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS roles (
    id TEXT PRIMARY KEY,
    name TEXT UNIQUE NOT NULL,
    description TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS permissions (
    id TEXT PRIMARY KEY,
    resource TEXT NOT NULL,
    action TEXT NOT NULL,
    UNIQUE(resource, action)
);

CREATE TABLE IF NOT EXISTS user_roles (
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
    PRIMARY KEY(user_id, role_id)
);

CREATE TABLE IF NOT EXISTS role_permissions (
    role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
    permission_id TEXT NOT NULL REFERENCES permissions(id) ON DELETE CASCADE,
    PRIMARY KEY(role_id, permission_id)
);

CREATE TABLE IF NOT EXISTS audit_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id TEXT REFERENCES users(id) ON DELETE SET NULL,
    action TEXT NOT NULL,
    resource_type TEXT NOT NULL,
    resource_id TEXT,
    details TEXT,
    ip_address TEXT,
    timestamp INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS sessions (
    token TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);

-- Every amount of money that enters/leaves the cash drawer
CREATE TABLE IF NOT EXISTS payments (
    id TEXT PRIMARY KEY,
    member_id TEXT,
    member_name TEXT,
    kind TEXT NOT NULL,            -- subscription | renewal | installment | qr_card | pos | day_pass | other | refund | adjustment
    amount INTEGER NOT NULL,       -- negative for refunds
    method TEXT NOT NULL DEFAULT 'cash',
    note TEXT,
    ref_id TEXT,
    user_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_payments_created ON payments(created_at);
CREATE INDEX IF NOT EXISTS idx_payments_member ON payments(member_id);

-- Subscription history (new + every renewal)
CREATE TABLE IF NOT EXISTS subscriptions (
    id TEXT PRIMARY KEY,
    member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
    package_id TEXT,
    offer_id TEXT,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    base_price INTEGER NOT NULL DEFAULT 0,
    discount INTEGER NOT NULL DEFAULT 0,
    total INTEGER NOT NULL DEFAULT 0,
    paid INTEGER NOT NULL DEFAULT 0,
    kind TEXT NOT NULL DEFAULT 'new',  -- new | renewal
    user_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_subscriptions_member ON subscriptions(member_id);

CREATE TABLE IF NOT EXISTS expenses (
    id TEXT PRIMARY KEY,
    category TEXT NOT NULL,
    amount INTEGER NOT NULL,
    method TEXT NOT NULL DEFAULT 'cash',
    note TEXT,
    user_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_expenses_created ON expenses(created_at);

CREATE TABLE IF NOT EXISTS shift_closings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    period_from INTEGER NOT NULL,
    period_to INTEGER NOT NULL,
    expected_cash INTEGER NOT NULL,
    counted_cash INTEGER NOT NULL,
    difference INTEGER NOT NULL,
    total_income INTEGER NOT NULL,
    total_expenses INTEGER NOT NULL,
    checkins INTEGER NOT NULL DEFAULT 0,
    note TEXT,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS stock_movements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id TEXT NOT NULL,
    change INTEGER NOT NULL,
    reason TEXT NOT NULL,          -- initial | restock | sale | refund | adjust | damage
    unit_cost INTEGER NOT NULL DEFAULT 0,
    note TEXT,
    ref_id TEXT,
    user_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_stock_mov_created ON stock_movements(created_at);

CREATE TABLE IF NOT EXISTS message_templates (
    id TEXT PRIMARY KEY,
    category TEXT NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    is_system INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS message_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id TEXT,
    member_name TEXT,
    phone TEXT,
    template_title TEXT,
    body TEXT NOT NULL,
    user_id TEXT,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_attendance_ts ON attendance_logs(timestamp);
CREATE INDEX IF NOT EXISTS idx_attendance_member ON attendance_logs(member_id);
-- A check-in's last visit and counts, a member's newest visits, the member list's 30-day counts
-- and the latest visit that a deleted visit leaves in the member's visit totals.
CREATE INDEX IF NOT EXISTS idx_attendance_member_ts ON attendance_logs(member_id, timestamp);
-- The member list's frozen-until value is one lookup per member.
CREATE INDEX IF NOT EXISTS idx_freezes_member ON subscription_freezes(member_id);
-- The card lookup matches code, id or phone at once; all three need an index to avoid a scan.
CREATE INDEX IF NOT EXISTS idx_members_phone ON members(phone_number);
-- A member's newest messages on the timeline.
CREATE INDEX IF NOT EXISTS idx_message_logs_member ON message_logs(member_id, created_at);
-- The send log newest first and the members messaged since midnight: without it both read the
-- whole log (a sort of every row for the first).
CREATE INDEX IF NOT EXISTS idx_message_logs_created ON message_logs(created_at);
)sql";

// SQLite compares only the name for IF NOT EXISTS, so a changed column list under an old index
// name would reach new files and never the old ones. A changed index therefore takes a new name
// and the old one is dropped, as with `idx_stock_mov_product` and `idx_stock_mov_product_reason`;
// the drop does nothing once the index is gone. ANALYZE has to follow the creation of
// `idx_members_card`, since it fails on a name that does not exist. `idx_members_family` is
// partial: the planner can use it only for a query whose condition rules out a NULL `family_id`,
// such as `family_id = ?1`.
constexpr std::string_view second_batch = R"sql(
CREATE TABLE IF NOT EXISTS member_programs (
    id TEXT PRIMARY KEY,
    member_id TEXT,
    title TEXT NOT NULL,
    goal TEXT,
    level TEXT,
    weeks INTEGER NOT NULL DEFAULT 4,
    start_date TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    is_template INTEGER NOT NULL DEFAULT 0,
    data TEXT NOT NULL,
    notes TEXT,
    trainer_id TEXT,
    created_by TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_programs_member ON member_programs(member_id);

CREATE TABLE IF NOT EXISTS program_checks (
    program_id TEXT NOT NULL,
    week INTEGER NOT NULL,
    day INTEGER NOT NULL,
    ex INTEGER NOT NULL,
    weight REAL,
    reps TEXT,
    note TEXT,
    user_id TEXT,
    done_at INTEGER NOT NULL,
    PRIMARY KEY (program_id, week, day, ex)
);

CREATE TABLE IF NOT EXISTS day_passes (
    id TEXT PRIMARY KEY,
    full_name TEXT NOT NULL,
    phone TEXT,
    gender TEXT NOT NULL DEFAULT 'male',
    price INTEGER NOT NULL DEFAULT 0,
    method TEXT NOT NULL DEFAULT 'cash',
    visit_date TEXT NOT NULL,
    notes TEXT,
    member_id TEXT,
    payment_id TEXT,
    user_id TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_daypass_date ON day_passes(visit_date);
CREATE INDEX IF NOT EXISTS idx_daypass_phone ON day_passes(phone);
-- The member list without photos, newest first, read from this index alone. A column stored
-- after `photo` is otherwise reached only by walking the photo's overflow pages (about 1 GB
-- per list read with every member photographed). It holds every listed column but the photo;
-- a column added to the list later needs a new index under a new name.
-- (Here, not with the first tables: an older file gets the member columns only in between.)
CREATE INDEX IF NOT EXISTS idx_members_list ON members(created_at, id, full_name, gender, phone_number,
    subscription_price, subscription_start_date, subscription_end_date, package_id, offer_id, qr_code,
    qr_card_fee, vip_status, total_loyalty_points, paid_amount, remaining_amount, payment_status, birth_date,
    goal, notes, discount_amount, sessions_total, sessions_used, blocked, block_reason);
-- The list's earlier index, on `created_at` alone, which the one above replaces.
DROP INDEX IF EXISTS idx_members_created_at;
-- The dashboard's members by the end of their subscription (ending soon, just ended, in force
-- but staying away, running out of sessions; the packages of those in force), read from this
-- index alone over the range of end dates they ask for, instead of from every member's row.
CREATE INDEX IF NOT EXISTS idx_members_ending ON members(subscription_end_date, id, gender, full_name,
    phone_number, remaining_amount, sessions_total, sessions_used, package_id, subscription_price);
-- The cash report counts a period's visits, and each day's distinct visitors, in one pass
-- over this index in time order, for every user or for one (the shift of a receptionist).
-- (Here: an older file gets `attendance_logs.user_id` only in between.)
CREATE INDEX IF NOT EXISTS idx_attendance_ts_member_user ON attendance_logs(timestamp, member_id, user_id);
-- The cash report's new members and renewals of a period, read from the index alone.
CREATE INDEX IF NOT EXISTS idx_subscriptions_created ON subscriptions(created_at, kind, user_id);
-- A member's name, gender and phone by id (a payment's name in the cash report and the
-- timeline, a subscription row's member columns) from a small index instead of the member's
-- own row, which sits beside a 48 KB photo: a year of payments or subscriptions otherwise
-- reads some 100,000 or 40,000 such pages. The planner takes this index over the primary key
-- only when its statistics say an id names one row, so they are refreshed at each start (a
-- read of the index alone, milliseconds at club scale).
CREATE INDEX IF NOT EXISTS idx_members_card ON members(id, full_name, gender, phone_number);
ANALYZE idx_members_card;
-- The earlier index of names alone, which the one above covers.
DROP INDEX IF EXISTS idx_members_name;
-- Family groups by their members: the groups list with every member's card in name order,
-- and the release of a group's members, from this index alone. `family_id` is the members'
-- last column, behind the photo, so without it each of those walks every member's photo.
-- Only members in a group are indexed, a small part of the club.
CREATE INDEX IF NOT EXISTS idx_members_family ON members(family_id, full_name, id, phone_number,
    subscription_end_date, remaining_amount, gender) WHERE family_id IS NOT NULL;
-- The sales of a period, their lines by order, a product's sale lines (whether it may be
-- deleted, what it sold lately) and a product's movements of a period. The inventory report
-- sums one reason's changes per product (restocks, damage), so the reason comes before the
-- date and the change is in the index: a year's report reads neither the sales' movements
-- nor the table.
CREATE INDEX IF NOT EXISTS idx_orders_created ON orders(created_at);
CREATE INDEX IF NOT EXISTS idx_order_items_order ON order_items(order_id);
CREATE INDEX IF NOT EXISTS idx_order_items_product ON order_items(product_id);
DROP INDEX IF EXISTS idx_stock_mov_product;
CREATE INDEX IF NOT EXISTS idx_stock_mov_product_reason ON stock_movements(product_id, reason, created_at, change);
)sql";

// A deleted visit may have been the member's latest, so the latest is looked up again
// (one step down `idx_attendance_member_ts`); the member's row goes with the last visit,
// so a member without visits has no row, as a grouping would give none. A changed visit
// counts as the old one deleted and the new one added.
constexpr std::string_view visit_totals = R"sql(
CREATE TABLE IF NOT EXISTS member_visit_totals (
    member_id TEXT PRIMARY KEY,
    total_visits INTEGER NOT NULL,
    last_visit INTEGER NOT NULL
) WITHOUT ROWID;

CREATE TRIGGER IF NOT EXISTS visit_totals_after_insert AFTER INSERT ON attendance_logs BEGIN
    INSERT INTO member_visit_totals (member_id, total_visits, last_visit) VALUES (NEW.member_id, 1, NEW.timestamp)
        ON CONFLICT (member_id) DO UPDATE SET total_visits = total_visits + 1,
                                              last_visit = MAX(last_visit, excluded.last_visit);
END;

CREATE TRIGGER IF NOT EXISTS visit_totals_after_delete AFTER DELETE ON attendance_logs BEGIN
    DELETE FROM member_visit_totals WHERE member_id = OLD.member_id AND total_visits <= 1;
    UPDATE member_visit_totals
       SET total_visits = total_visits - 1,
           last_visit = (SELECT MAX(timestamp) FROM attendance_logs WHERE member_id = OLD.member_id)
     WHERE member_id = OLD.member_id;
END;

CREATE TRIGGER IF NOT EXISTS visit_totals_after_update AFTER UPDATE OF member_id, timestamp ON attendance_logs BEGIN
    DELETE FROM member_visit_totals WHERE member_id = OLD.member_id AND total_visits <= 1;
    UPDATE member_visit_totals
       SET total_visits = total_visits - 1,
           last_visit = (SELECT MAX(timestamp) FROM attendance_logs WHERE member_id = OLD.member_id)
     WHERE member_id = OLD.member_id;
    INSERT INTO member_visit_totals (member_id, total_visits, last_visit) VALUES (NEW.member_id, 1, NEW.timestamp)
        ON CONFLICT (member_id) DO UPDATE SET total_visits = total_visits + 1,
                                              last_visit = MAX(last_visit, excluded.last_visit);
END;
)sql";

}  // namespace

// Kept out of both batches because the triggers count only visits written after they exist, so the
// caller must learn whether the table is new and fill it. Visits at 100, 300 and then 200 give a
// total of 3 with last visit 300, as MAX ignores the late entry. Deleting 300 leaves 2 and looks
// up 200. When the total is 1, the row is deleted first and the UPDATE then matches nothing, so
// the NOT NULL `last_visit` is never set to NULL. Visits removed by the cascade from `members`
// fire the delete trigger too.
std::string_view member_visit_totals_schema() { return visit_totals; }

// Must run before any column is added, since those steps alter tables that this batch creates in a
// new file. Its indexes may name only columns found in its own CREATE TABLE statements: one on
// `attendance_logs.user_id` would stop a new file's first start with an unknown column. The unique
// index on card codes is absent because it must wait for its column and for the clearing of
// duplicates. Deleting a member removes or detaches rows only where a REFERENCES clause says so,
// and only while `foreign_keys` is on; `payments` has no such clause, so its rows stay with their
// `member_name`.
std::string_view first_schema_batch() { return first_batch; }

// Run it after the `members_first` and `after_members` columns and before `users_last`, so nothing
// in it may name a column that `users` gains in that last stage. Run earlier on a new file,
// `idx_members_list` would fail on `created_at`, which the first batch does not give to `members`,
// and the error would undo the whole start-up transaction. The text holds many statements, so it
// has to go through `exec`: SQLite's prepare compiles just the first statement of a text and
// leaves the rest unread.
std::string_view second_schema_batch() { return second_batch; }

}  // namespace zarvo
