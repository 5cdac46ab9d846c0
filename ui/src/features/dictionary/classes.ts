export const classesRows: Readonly<Record<string, string>> = {
};
