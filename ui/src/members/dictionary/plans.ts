// Arabic interface text -> English, for the members area's plans screens.
export const plansRows: Readonly<Record<string, string>> = {
};
