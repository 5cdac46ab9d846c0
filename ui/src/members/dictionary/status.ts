// Arabic interface text -> English, for the members area's status screens.
export const statusRows: Readonly<Record<string, string>> = {
  // Subscription status chip
  "منتهي منذ {v0} يوم": "Expired {v0} days ago",
  "منتهي منذ {v0} يوم|1": "Expired {v0} day ago",
  "خلصت الحصص": "Sessions used up",
  "❄️ مجمد حتى {v0}": "❄️ Frozen until {v0}",
  "تجميد من {from} إلى {until}": "Freeze from {from} to {until}",
  "ينتهي اليوم": "Ends today",
  "باقي {s} حصة": "{s} sessions left",
  "باقي {s} حصة|1": "{s} session left",
  "باقي {d} يوم": "{d} days left",
  "باقي {d} يوم|1": "{d} day left",
  "{s} حصة • {d} يوم": "{s} sessions • {d} days",
  // Commitment level
  "ملتزم جدًا": "Very committed",
  "منتظم": "Regular",
  "متقطع": "Irregular",
  "منقطع": "Dropped off",
  "جديد": "New",
  // Member filters
  "الكل": "All",
  "نشط": "Active",
  "ينتهي خلال 7 أيام": "Ending within 7 days",
  "منتهي آخر 3 أيام": "Expired in the last 3 days",
  "حصص قربت تخلص": "Sessions running low",
  "منتهي": "Expired",
  "عليهم مبالغ": "Have balances due",
  "غائبين": "Absent",
  "مجمّدين": "Frozen",
  "جدد (30 يوم)": "New (30 days)",
  "عيد ميلاد هذا الشهر": "Birthday this month",
  "ممنوعين": "Blocked",
};
