// Arabic interface text -> English, for the members area's attendance screens.
export const attendanceRows: Readonly<Record<string, string>> = {
};
