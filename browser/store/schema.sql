-- Template of dat/data.dat: every table, index and default row the browser expects.
-- The page size only takes effect before the first table exists.
PRAGMA page_size = 1024;
PRAGMA encoding = 'UTF-8';
PRAGMA auto_vacuum = NONE;

BEGIN TRANSACTION;

CREATE TABLE sb_fav (
    id integer PRIMARY KEY AUTOINCREMENT,
    fav_name varchar(50) NOT NULL,
    fav_url varchar(255) NOT NULL,
    ranking int NOT NULL
);

CREATE TABLE sb_config (
    cfg_key int NOT NULL PRIMARY KEY,
    cfg_value varchar(255) NOT NULL
);

CREATE TABLE sb_page_log (
    id integer PRIMARY KEY AUTOINCREMENT,
    url varchar(500) NOT NULL
);

CREATE TABLE sb_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    site_name varchar (255) NOT NULL,
    site_url varchar (255) NOT NULL,
    create_time INTEGER NOT NULL,
    isclose INTEGER NOT NULL
);

CREATE TABLE sb_download (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    file_name varchar (255) NOT NULL,
    url varchar (1000) NOT NULL,
    position INTEGER NOT NULL,
    total_size INTEGER NOT NULL,
    finished INTEGER NOT NULL,
    create_time INTEGER NOT NULL
);

CREATE TABLE sb_domain_kernel (
    domain VARCHAR( 255 ) NOT NULL PRIMARY KEY,
    kernel INTEGER NOT NULL
);

CREATE INDEX Index_1 ON sb_fav (ranking);
CREATE INDEX Index_2 ON sb_history (create_time, isclose);
CREATE INDEX Index_3 ON sb_download (create_time);
CREATE INDEX Index_4 ON sb_download (url);
CREATE INDEX Index_5 ON sb_download (finished);
CREATE INDEX idx_sb_domain_kernel ON sb_domain_kernel (domain);

-- Settings 1..14 with their defaults.
INSERT INTO sb_config (cfg_key, cfg_value) VALUES
    (1, '0'),
    (2, '1'),
    (3, ''),
    (4, '0'),
    (5, '1'),
    (6, '32856'),
    (7, '0'),
    (8, ''),
    (9, '1'),
    (10, '1'),
    (11, '0'),
    (12, ''),
    (13, '1'),
    (14, '1');

-- Hosts that always open in the compatibility engine. The column holds the host text itself;
-- the in-memory table derives its MD5 key from it when loading.
INSERT INTO sb_domain_kernel (domain, kernel) VALUES
    ('wpa.qq.com', 1),
    ('tencent:', 1);

-- New favorites and page-log rows continue after these ids.
INSERT INTO sqlite_sequence (name, seq) VALUES
    ('sb_fav', 100),
    ('sb_page_log', 100);

COMMIT;
