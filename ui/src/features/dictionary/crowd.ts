export const crowdRows: Readonly<Record<string, string>> = {
  "مؤشر الزحمة": "Crowd meter",
  "الزحمة دلوقتي": "Crowd right now",
  "الزحمة {pct}": "Crowd {pct}",
  "هادي": "Quiet",
  "عادي": "Normal",
  "زحمة": "Busy",
  "زحمة جدًا": "Very busy",
  "تقريبًا": "Roughly",
  "جوه من": "inside out of",
  "أهدى وقت النهارده:": "Quietest time today:",
  "الذروة المتوقعة:": "Expected peak:",
};
