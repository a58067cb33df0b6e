-- One table holding every type the sample server declares: a row of
-- ordinary values, a row of NULLs, and a row of extremes and (max) values
-- larger than a packet. Read by each independent client, which checks the
-- values it gets against what is stored here.
CREATE TABLE Fidelity(id int PRIMARY KEY, c_bigint bigint, c_int int, c_smallint smallint, c_tinyint tinyint,
  c_bit bit, c_dec decimal(18,2), c_num numeric(10,4), c_money money, c_smallmoney smallmoney,
  c_float float, c_real real, c_char char(5), c_varchar varchar(20), c_varcharmax varchar(max),
  c_nchar nchar(4), c_nvarchar nvarchar(30), c_nvarcharmax nvarchar(max), c_text text, c_ntext ntext,
  c_binary binary(4), c_varbinary varbinary(10), c_varbinarymax varbinary(max), c_image image,
  c_date date, c_time time(7), c_datetime datetime, c_datetime2 datetime2(7),
  c_smalldatetime smalldatetime, c_dto datetimeoffset(7), c_guid uniqueidentifier, c_xml xml);
INSERT INTO Fidelity VALUES (1, 1234567890123, 42, -7, 9, 0, 12345.67, 3.1416, 19.99, 5.25,
  0.125, 2.5, 'abc', 'café crème', 'short max', 'Zö', 'Ünïcødé ✓ 😀', 'max ✓', 'old text', 'old ntext ✓',
  X'01020304', X'DEADBEEF', X'00FF', X'FF00', '2024-02-29', '13:45:30.1234567', '2024-05-01 13:45:30.997',
  '2024-05-01 13:45:30.1234567', '2024-05-01 13:45:00', '2024-05-01 13:45:00.1234567 +02:00',
  '6f9619ff-8b86-d011-b42d-00c04fc964ff', '<a>ü</a>');
INSERT INTO Fidelity(id) VALUES (2);
INSERT INTO Fidelity VALUES (3, 9223372036854775807, -2147483648, -32768, 255, 1, -9999999999999.99, 999999.9999,
  -922337203685.4775, -214748.3648, -1.5e300, -3.25e38, 'abcde', 'x', 'long ' || hex(zeroblob(6000)),
  'wxyz', '', 'wide ✓ ' || hex(zeroblob(7000)), '', '', X'FFFFFFFF', X'', zeroblob(9000), X'',
  '0001-01-01', '00:00:00', '1753-01-01 00:00:00', '9999-12-31 23:59:59.9999999', '1900-01-01 00:00:00',
  '0001-01-01 00:00:00 -14:00', '00000000-0000-0000-0000-000000000000', '');
