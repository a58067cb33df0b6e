#!/usr/bin/env node
// Reads table Fidelity (see fidelity.sql) through the npm package tedious,
// the strictest TDS client, and compares every value with what is stored.
// Exit status 0 when all match, 1 with the differences, 77 when tedious is
// not installed (npm install --prefix tests/sampleserver/tedious).
// Usage: check_tedious.js HOST PORT USER PASSWORD DATABASE
'use strict';
const path = require('path');
let tedious;
try {
  tedious = require(path.join(__dirname, '..', 'tedious', 'node_modules', 'tedious'));
} catch (e) {
  try { tedious = require('tedious'); } catch (e2) { console.log('tedious not installed'); process.exit(77); }
}
const [host, port, user, password, database] = process.argv.slice(2);

// Dates come back as UTC instants (useUTC); time and datetime2 carry the
// digits beyond milliseconds in nanosecondsDelta (seconds).
const d = (iso, nanos) => ({ iso, nanos: nanos || 0 });
const EXPECTED = {
  1: {
    c_bigint: '1234567890123', c_int: 42, c_smallint: -7, c_tinyint: 9, c_bit: false,
    c_dec: 12345.67, c_num: 3.1416, c_money: 19.99, c_smallmoney: 5.25, c_float: 0.125, c_real: 2.5,
    c_char: 'abc  ', c_varchar: 'café crème', c_varcharmax: 'short max', c_nchar: 'Zö  ',
    c_nvarchar: 'Ünïcødé ✓ 😀', c_nvarcharmax: 'max ✓', c_text: 'old text', c_ntext: 'old ntext ✓',
    c_binary: '01020304', c_varbinary: 'deadbeef', c_varbinarymax: '00ff', c_image: 'ff00',
    c_date: d('2024-02-29T00:00:00.000Z'), c_time: d('1970-01-01T13:45:30.123Z', 0.0004567),
    c_datetime: d('2024-05-01T13:45:30.997Z'), c_datetime2: d('2024-05-01T13:45:30.123Z', 0.0004567),
    c_smalldatetime: d('2024-05-01T13:45:00.000Z'), c_dto: d('2024-05-01T11:45:00.123Z', 0.0004567),
    c_guid: '6F9619FF-8B86-D011-B42D-00C04FC964FF', c_xml: '<a>ü</a>',
  },
  2: null,
  3: {
    c_bigint: '9223372036854775807', c_int: -2147483648, c_smallint: -32768, c_tinyint: 255, c_bit: true,
    c_dec: -9999999999999.99, c_num: 999999.9999, c_money: -922337203685.4775, c_smallmoney: -214748.3648,
    c_float: -1.5e300, c_real: -3.25e38, c_char: 'abcde', c_varchar: 'x', c_varcharmax: 'long ' + '0'.repeat(12000),
    c_nchar: 'wxyz', c_nvarchar: '', c_nvarcharmax: 'wide ✓ ' + '0'.repeat(14000), c_text: '', c_ntext: '',
    c_binary: 'ffffffff', c_varbinary: '', c_varbinarymax: '00'.repeat(9000), c_image: '',
    c_date: d('0001-01-01T00:00:00.000Z'), c_time: d('1970-01-01T00:00:00.000Z'),
    c_datetime: d('1753-01-01T00:00:00.000Z'), c_datetime2: d('9999-12-31T23:59:59.999Z', 0.0009999),
    c_smalldatetime: d('1900-01-01T00:00:00.000Z'), c_dto: d('0001-01-01T14:00:00.000Z'),
    c_guid: '00000000-0000-0000-0000-000000000000', c_xml: '',
  },
};

function same(name, got, want) {
  if (want === null || want === undefined) return got === null;
  if (got === null) return false;
  if (Buffer.isBuffer(got)) return got.toString('hex') === want;
  if (got instanceof Date) {
    const nanos = got.nanosecondsDelta || 0;
    return got.toISOString().replace(/^\+?0*(\d{4})/, '$1') === want.iso.replace(/^0*(\d{4})/, '$1') &&
      Math.abs(nanos - want.nanos) < 1e-9;
  }
  if (name === 'c_real') return Math.abs(got - want) <= Math.abs(want) * 1e-7;
  return got === want;
}

const config = {
  server: host,
  authentication: { type: 'default', options: { userName: user, password } },
  options: { port: Number(port), database, encrypt: false, trustServerCertificate: true, tdsVersion: '7_4',
             useUTC: true, connectTimeout: 10000, requestTimeout: 30000 },
};
const connection = new tedious.Connection(config);
const problems = [];
const rows = [];
connection.on('connect', (err) => {
  if (err) { console.log('connect failed: ' + err.message); process.exit(1); }
  const request = new tedious.Request('select * from Fidelity order by id', (err2) => {
    if (err2) problems.push('query failed: ' + err2.message);
    const ids = rows.map((r) => r.id);
    if (ids.join(',') !== '1,2,3') problems.push('ids: ' + ids.join(','));
    for (const row of rows) {
      const want = EXPECTED[row.id];
      for (const name of Object.keys(row)) {
        if (name === 'id') continue;
        const expected = want === null ? null : want[name];
        if (!same(name, row[name], expected)) {
          const show = (v) => (v instanceof Date ? v.toISOString() + '+' + (v.nanosecondsDelta || 0) : JSON.stringify(v));
          problems.push(`row ${row.id} ${name}: got ${String(show(row[name])).slice(0, 120)} want ${String(JSON.stringify(expected)).slice(0, 120)}`);
        }
      }
    }
    connection.close();
  });
  request.on('row', (columns) => {
    const row = {};
    for (const c of columns) row[c.metadata.colName] = c.value;
    rows.push(row);
  });
  connection.execSql(request);
});
connection.on('end', () => {
  for (const p of problems) console.log(p);
  process.exit(problems.length ? 1 : 0);
});
connection.on('error', (e) => { console.log('connection error: ' + e.message); process.exit(1); });
connection.connect();
