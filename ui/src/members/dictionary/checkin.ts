// Arabic interface text -> English, for the members area's checkin screens.
export const checkinRows: Readonly<Record<string, string>> = {
};
