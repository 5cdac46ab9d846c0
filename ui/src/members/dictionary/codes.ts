// Arabic interface text -> English, for the members area's codes screens.
export const codesRows: Readonly<Record<string, string>> = {
};
