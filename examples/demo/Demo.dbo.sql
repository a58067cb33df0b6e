-- The demo database "Demo", schema dbo, for the sample server.
-- Applied by scripts/make-demo-data.sh to <data dir>/Demo/dbo.sqlite.
-- Column types are SQL Server type names; the sample server sends each
-- value in its declared type. (max) is written (-1) for SQLite.
BEGIN;

CREATE TABLE Customers(
  CustomerID int NOT NULL PRIMARY KEY,
  Name nvarchar(60) NOT NULL,
  City nvarchar(40),
  Country nvarchar(40) NOT NULL,
  Email varchar(80),
  IsActive bit NOT NULL DEFAULT 1,
  CreditLimit decimal(12,2),
  Joined date NOT NULL,
  Notes nvarchar(-1)
);

INSERT INTO Customers VALUES
 (1,  'Müller & Söhne GmbH',        'München',     'Deutschland',    'info@mueller-soehne.de',   1, 25000.00, '2019-03-14', 'Stammkunde seit 2019'),
 (2,  'Café Lumière',               'Paris',       'France',         'bonjour@cafelumiere.fr',   1,  8000.00, '2020-07-01', NULL),
 (3,  'Åsa Lindqvist',              'Göteborg',    'Sverige',        'asa.lindqvist@example.se', 1,  1500.00, '2021-01-20', 'Prefers e-mail'),
 (4,  'Zoë O''Connor',              'Dublin',      'Ireland',        NULL,                       1,  3000.00, '2018-11-05', NULL),
 (5,  'José Ñúñez',                 'Sevilla',     'España',         'jose.nunez@example.es',    0,  NULL,     '2017-05-30', 'Account closed 2023'),
 (6,  'Łukasz Wiśniewski',          'Kraków',      'Polska',         'lukasz@example.pl',        1,  4200.50, '2022-02-11', NULL),
 (7,  'Þórunn Guðmundsdóttir',      'Reykjavík',   'Ísland',         NULL,                       1,  2100.00, '2022-09-09', NULL),
 (8,  'Σοφία Παπαδοπούλου',         'Αθήνα',       'Ελλάδα',         'sofia@example.gr',         1,  5000.00, '2020-04-17', NULL),
 (9,  'Иван Петров',                'Москва',      'Россия',         NULL,                       0,  NULL,     '2016-12-01', NULL),
 (10, '山田 太郎',                  '東京',        '日本',           'yamada@example.jp',        1, 12000.00, '2021-06-30', '請求書は月末'),
 (11, 'Northwind Traders',          'Seattle',     'USA',            'orders@northwind.example', 1, 50000.00, '2015-01-02', 'Key account'),
 (12, 'Contoso Ltd.',               'Redmond',     'USA',            'buy@contoso.example',      1, 45000.00, '2015-03-15', NULL),
 (13, 'Ørsted Hygge ApS',           'København',   'Danmark',        NULL,                       1,  6000.00, '2019-08-08', NULL),
 (14, 'Fjällräven Outdoor AB',      'Örnsköldsvik','Sverige',        'sales@example.se',         1,  9500.00, '2020-10-10', NULL),
 (15, 'Čapek & Dvořák s.r.o.',      'Praha',       'Česko',          'obchod@example.cz',        1,  7000.00, '2021-11-11', NULL),
 (16, 'Günther Straße',             'Wien',        'Österreich',     NULL,                       1,   900.00, '2023-01-09', 'Neukunde'),
 (17, 'Françoise Lefèvre',          'Lyon',        'France',         'f.lefevre@example.fr',     1,  2500.00, '2018-06-21', NULL),
 (18, 'Ahmet Yılmaz',               'İstanbul',    'Türkiye',        'ahmet@example.com.tr',     1,  3300.00, '2022-05-05', NULL),
 (19, 'Nguyễn Văn An',              'Hà Nội',      'Việt Nam',       NULL,                       1,  1200.00, '2023-03-03', NULL),
 (20, 'Mañana Importaciones S.A.',  'Buenos Aires','Argentina',      'ventas@example.ar',        1, 15000.00, '2019-12-12', NULL),
 (21, 'Kowalski i Syn',             'Gdańsk',      'Polska',         NULL,                       0,  NULL,     '2017-07-07', NULL),
 (22, 'Ève Côté',                   'Montréal',    'Canada',         'eve.cote@example.ca',      1,  4000.00, '2020-02-29', NULL),
 (23, 'Bjørn Ødegård',              'Tromsø',      'Norge',          'bjorn@example.no',         1,  2700.00, '2021-04-04', NULL),
 (24, 'Grüne Wiese eG',             'Zürich',      'Schweiz',        NULL,                       1, 18000.00, '2016-09-19', 'Genossenschaft'),
 (25, 'Tiago Gonçalves',            'Lisboa',      'Portugal',       'tiago@example.pt',         1,  1800.00, '2022-12-24', NULL),
 (26, 'Õnne Tamm',                  'Tallinn',     'Eesti',          NULL,                       1,   600.00, '2023-08-15', NULL),
 (27, 'Ümit Öztürk',                'Ankara',      'Türkiye',        'umit@example.com.tr',      1,  2200.00, '2021-10-01', NULL),
 (28, 'Kim Min-jun (김민준)',        'Seoul',       '대한민국',        'minjun@example.kr',        1,  9900.00, '2020-01-15', NULL),
 (29, 'Acme Corporation',           NULL,          'USA',            'acme@example.com',         1, 99999.99, '2014-04-01', 'No city on file'),
 (30, 'Zürcher Käse AG',            'Zürich',      'Schweiz',        'kaese@example.ch',         1, 11000.00, '2019-05-20', NULL);

CREATE TABLE Products(
  ProductID int NOT NULL PRIMARY KEY,
  Name nvarchar(80) NOT NULL,
  Category nvarchar(40) NOT NULL,
  UnitPrice decimal(10,2) NOT NULL,
  Weight float,
  InStock bit NOT NULL,
  Discontinued bit NOT NULL DEFAULT 0,
  AddedOn datetime2(0) NOT NULL
);
CREATE UNIQUE INDEX UX_Products_Name ON Products(Name);

INSERT INTO Products VALUES
 (1,  'Espresso-Bohnen „Crème“ 1 kg',  'Kaffee',      18.90, 1.0,    1, 0, '2020-01-10 09:00:00'),
 (2,  'Grüner Tee Sencha',             'Tee',          7.45, 0.25,   1, 0, '2020-01-10 09:05:00'),
 (3,  'Crêpe-Pfanne 28 cm',            'Küche',       34.00, 1.35,   1, 0, '2020-02-01 14:30:00'),
 (4,  'Smørrebrød-Brett',              'Küche',       22.50, 0.8,    0, 0, '2020-03-15 10:00:00'),
 (5,  'Käsefondue-Set',                'Küche',       59.99, 3.2,    1, 0, '2020-03-15 10:05:00'),
 (6,  'Matcha Pulver 30 g',            'Tee',         19.90, 0.03,   1, 0, '2021-04-01 08:00:00'),
 (7,  'Cafetière 1 L',                 'Kaffee',      27.00, 0.9,    1, 0, '2021-04-01 08:10:00'),
 (8,  'Porzellantasse ☕',             'Geschirr',     9.50, 0.3,    1, 0, '2021-05-05 12:00:00'),
 (9,  'Teekanne Gusseisen 0,8 L',      'Tee',         44.00, 1.6,    0, 1, '2019-11-11 11:11:11'),
 (10, 'Milchaufschäumer',              'Kaffee',      39.95, 0.45,   1, 0, '2022-01-20 16:45:00'),
 (11, 'Dolce Vita Biscotti',           'Gebäck',       4.99, 0.2,    1, 0, '2022-02-02 09:30:00'),
 (12, 'Macarons (12 Stück)',           'Gebäck',      14.50, 0.18,   1, 0, '2022-02-02 09:35:00'),
 (13, 'Wasserkocher Edelstahl',        'Küche',       49.00, 1.2,    1, 0, '2022-06-01 13:00:00'),
 (14, 'Chai Latte Mischung',           'Tee',          8.75, 0.4,    1, 0, '2022-09-15 10:20:00'),
 (15, 'Entkalker',                     'Zubehör',      6.20, 0.5,    1, 0, '2023-01-01 00:00:00'),
 (16, 'Kaffeemühle manuell',           'Kaffee',      64.00, 0.7,    1, 0, '2023-02-14 15:00:00'),
 (17, 'Honig aus Åland',               'Feinkost',    11.30, 0.5,    1, 0, '2023-03-01 09:00:00'),
 (18, 'Zitronen-Ingwer-Sirup',         'Feinkost',     6.80, 0.75,   0, 0, '2023-04-10 10:00:00'),
 (19, 'Espressotassen 6er-Set',        'Geschirr',    29.00, 1.1,    1, 0, '2023-05-20 11:00:00'),
 (20, 'Teesieb „Ei“',                  'Tee',          3.50, NULL,   1, 0, '2023-06-30 12:00:00'),
 (21, 'Cold-Brew-Karaffe',             'Kaffee',      24.90, 1.05,   1, 0, '2023-07-07 07:07:07'),
 (22, 'Lebkuchen Nürnberger Art',      'Gebäck',       5.95, 0.25,   1, 1, '2018-12-01 08:00:00'),
 (23, 'Rooibos Vanille',               'Tee',          6.40, 0.1,    1, 0, '2024-01-15 09:00:00'),
 (24, 'Siebträger-Reinigungsbürste',   'Zubehör',      7.99, 0.05,   1, 0, '2024-02-01 10:00:00'),
 (25, 'Geschenkkarte 50 €',            'Gutschein',   50.00, 0.0,    1, 0, '2024-03-01 00:00:00');

CREATE TABLE Orders(
  OrderID int NOT NULL PRIMARY KEY,
  CustomerID int NOT NULL,
  ProductID int NOT NULL,
  Quantity smallint NOT NULL,
  UnitPrice decimal(10,2) NOT NULL,
  Discount decimal(4,2) NOT NULL DEFAULT 0,
  LineTotal decimal(12,2) NOT NULL,
  OrderedAt datetime2(3) NOT NULL,
  ShippedOn date,
  Express bit NOT NULL DEFAULT 0,
  Comment nvarchar(200)
);
CREATE INDEX IX_Orders_Customer ON Orders(CustomerID);

-- 60 orders made by a fixed rule, so every run gives the same rows.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO Orders
SELECT 1000 + i,
       ((i * 7) % 30) + 1,
       ((i * 11) % 25) + 1,
       (i % 5) + 1,
       (SELECT UnitPrice FROM Products WHERE ProductID = ((i * 11) % 25) + 1),
       CASE WHEN i % 6 = 0 THEN 0.10 WHEN i % 10 = 0 THEN 0.05 ELSE 0 END,
       round(((i % 5) + 1) * (SELECT UnitPrice FROM Products WHERE ProductID = ((i * 11) % 25) + 1)
             * (1 - CASE WHEN i % 6 = 0 THEN 0.10 WHEN i % 10 = 0 THEN 0.05 ELSE 0 END), 2),
       strftime('%Y-%m-%d %H:%M:%S', '2024-01-01 08:00:00', '+' || (i * 5) || ' days', '+' || (i * 37 % 600) || ' minutes')
         || '.' || substr('000' || (i * 123 % 1000), -3),
       CASE WHEN i % 9 = 0 THEN NULL
            ELSE date('2024-01-01', '+' || (i * 5 + 2) || ' days') END,
       CASE WHEN i % 4 = 0 THEN 1 ELSE 0 END,
       CASE i % 7 WHEN 0 THEN 'Bitte vor 12 Uhr liefern' WHEN 3 THEN 'Geschenkverpackung ✓'
                  WHEN 5 THEN 'Livraison rapide, s''il vous plaît' ELSE NULL END
FROM n;

-- Two tables of like structure for the "similar tables" export.
CREATE TABLE Sales2023(
  SaleID int NOT NULL PRIMARY KEY,
  Region nvarchar(30) NOT NULL,
  ProductID int NOT NULL,
  SoldOn date NOT NULL,
  Units int NOT NULL,
  Revenue decimal(12,2) NOT NULL,
  Returned bit NOT NULL DEFAULT 0,
  Note nvarchar(100)
);
CREATE TABLE Sales2024(
  SaleID int NOT NULL PRIMARY KEY,
  Region nvarchar(30) NOT NULL,
  ProductID int NOT NULL,
  SoldOn date NOT NULL,
  Units int NOT NULL,
  Revenue decimal(12,2) NOT NULL,
  Returned bit NOT NULL DEFAULT 0,
  Note nvarchar(100)
);

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO Sales2023
SELECT i,
       CASE i % 5 WHEN 0 THEN 'Nord' WHEN 1 THEN 'Süd' WHEN 2 THEN 'Ost' WHEN 3 THEN 'West' ELSE 'Zentrale' END,
       ((i * 3) % 25) + 1,
       date('2023-01-01', '+' || (i * 9) || ' days'),
       (i * 13) % 50 + 1,
       round(((i * 13) % 50 + 1) * (SELECT UnitPrice FROM Products WHERE ProductID = ((i * 3) % 25) + 1), 2),
       CASE WHEN i % 11 = 0 THEN 1 ELSE 0 END,
       CASE WHEN i % 8 = 0 THEN 'Messeverkauf' WHEN i % 13 = 0 THEN 'Rückläufer geprüft' ELSE NULL END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 45)
INSERT INTO Sales2024
SELECT 1000 + i,
       CASE i % 5 WHEN 0 THEN 'Nord' WHEN 1 THEN 'Süd' WHEN 2 THEN 'Ost' WHEN 3 THEN 'West' ELSE 'Zentrale' END,
       ((i * 7) % 25) + 1,
       date('2024-01-01', '+' || (i * 8) || ' days'),
       (i * 17) % 60 + 1,
       round(((i * 17) % 60 + 1) * (SELECT UnitPrice FROM Products WHERE ProductID = ((i * 7) % 25) + 1), 2),
       CASE WHEN i % 12 = 0 THEN 1 ELSE 0 END,
       CASE WHEN i % 6 = 0 THEN 'Online-Shop' WHEN i % 10 = 0 THEN 'Großkunde' ELSE NULL END
FROM n;

-- Order lines with customer and product names.
CREATE VIEW OrderDetails AS
SELECT o.OrderID, c.Name AS Customer, c.Country, p.Name AS Product, o.Quantity, o.UnitPrice, o.Discount,
       o.LineTotal, o.OrderedAt, o.ShippedOn
FROM Orders o
JOIN Customers c ON c.CustomerID = o.CustomerID
JOIN Products p ON p.ProductID = o.ProductID;

COMMIT;
