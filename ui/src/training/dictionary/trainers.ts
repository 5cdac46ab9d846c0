// The trainers page and its editor.
export const trainersRows: Readonly<Record<string, string>> = {
  "مدرب جديد": "New trainer",
  "مفيش مدربين": "No trainers",
  "التخصص": "Specialty",
  "كمال أجسام، فيتنس، كروس فيت...": "Bodybuilding, fitness, CrossFit...",
  "نبذة": "Bio",
};
