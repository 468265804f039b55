import { describe, expect, it } from 'vitest';

import { TIME_ZONE_GROUPS, filterZoneGroups } from './time-zones';

const zones = (query: string) => filterZoneGroups(query).flatMap((group) => group.zones);
const regions = (query: string) => filterZoneGroups(query).map((group) => group.region);

describe('the zone search', () => {
  it.each([
    ['', TIME_ZONE_GROUPS.flatMap((group) => group.zones).length],
    ['   ', TIME_ZONE_GROUPS.flatMap((group) => group.zones).length],
    ['pacific', 5],
    ['AUSTRALIA', 6],
  ])('%j keeps %i zones', (query, count) => {
    expect(zones(query)).toHaveLength(count);
  });

  it.each([
    ['buenos aires', ['America/Argentina/Buenos_Aires']],
    ['Buenos_Aires', ['America/Argentina/Buenos_Aires']],
    ['  TOKYO ', ['Asia/Tokyo']],
    ['argentina', ['America/Argentina/Buenos_Aires']],
    ['new y', ['America/New_York']],
    ['utc', ['UTC']],
    ['kiev', ['Europe/Kiev']],
    ['zürich', []],
    ['no such place', []],
  ])('%j finds %j', (query, found) => {
    expect(zones(query)).toEqual(found);
  });

  it('keeps the order of regions and leaves out those with nothing left', () => {
    expect(regions('an')).toEqual(['Africa', 'America', 'Asia', 'Australia', 'Europe', 'Pacific']);
    expect(regions('lo')).toEqual(['America', 'Asia', 'Europe']);
  });
});
