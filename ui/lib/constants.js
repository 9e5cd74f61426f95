// Fixed values of the page. The two station addresses live only here.

export const PAGE_VERSION = '0.1.0';

export const DEFAULT_STATION_URL = 'https://api.tarvox.com';
export const EXAMPLE_STATION_URL = 'https://relay.example.com/v1';

export const STATIONS_KEY = 'tarvox-connect.stations.v1';
export const THEME_KEY = 'tarvox-connect.theme';

export const MODEL_LIMIT = 200;
export const CUSTOM_STATION_LIMIT = 30;
export const STATION_NAME_LIMIT = 32;
export const ADDRESS_LIMIT = 2048;
export const KEY_LIMIT = 4096;
