-- The 1,000,000-row, 12-column table of the sample-server benchmark.
-- Deterministic: every run builds the same rows.
CREATE TABLE Wide(
  id int NOT NULL PRIMARY KEY,
  big bigint,
  amount decimal(18,2),
  ratio float,
  name nvarchar(50),
  code varchar(100),
  stamp datetime2(7),
  day date,
  flag bit,
  guid uniqueidentifier,
  bin varbinary(16),
  memo nvarchar(-1)
);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO Wide
SELECT i,
       i * 1000003,
       round((i * 137) % 10000000 / 100.0, 2),
       i / 7.0,
       'Name ' || i || ' Zoë',
       'code-' || hex(i) || '-' || (i % 97),
       strftime('%Y-%m-%d %H:%M:%S', 1600000000 + i * 37, 'unixepoch') || '.' || substr('0000000' || (i * 7919 % 10000000), -7),
       date(1600000000 + i * 37, 'unixepoch'),
       i % 2,
       printf('%08X-%04X-4%03X-A%03X-%012X', i, i % 65536, i % 4096, (i * 7) % 4096, (i * 2654435761) % 281474976710656),
       CAST(printf('%016d', i) AS BLOB),
       CASE WHEN i % 10 = 0 THEN NULL ELSE 'Memo for row ' || i || ': Grüße ✓' END
FROM n;
