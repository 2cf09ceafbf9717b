-- The central database as the launcher sees it, with a few shops. Loaded by tools/services as the
-- superuser. Tests that need other roles or rows add them here or in a database of their own.
SET client_encoding = 'UTF8';
SET password_encryption = 'md5';

-- Roles of the provider's tests, one per way of logging in (pg_hba.conf lines of tools/services):
-- trust, a clear-text password, a SCRAM-stored password, md5 over TLS only, and a client
-- certificate (no password at all).
CREATE ROLE tervane_trust LOGIN;
CREATE ROLE tervane_clear LOGIN PASSWORD 'clear-pw';
CREATE ROLE tervane_ssl LOGIN PASSWORD 'ssl-pw';
CREATE ROLE tervane_cert LOGIN;
SET password_encryption = 'scram-sha-256';
CREATE ROLE tervane_scram LOGIN PASSWORD 'scram-pw';
SET password_encryption = 'md5';

-- Roles and functions of the connection and command tests: a role whose client encoding defaults
-- to UHC, one whose server prints bytea in escape form, a Korean role name and password, and
-- functions with every argument mode.
CREATE ROLE tervane_uhc LOGIN PASSWORD 'uhc-pw';
ALTER ROLE tervane_uhc SET client_encoding = 'UHC';
CREATE ROLE tervane_escape LOGIN PASSWORD 'escape-pw';
ALTER ROLE tervane_escape SET bytea_output = 'escape';
CREATE ROLE "한글사용자" LOGIN PASSWORD '비밀번호';

CREATE SCHEMA tervane_cmd;
GRANT USAGE ON SCHEMA tervane_cmd TO PUBLIC;
CREATE FUNCTION tervane_cmd.add_one(a integer) RETURNS integer LANGUAGE sql AS 'SELECT a + 1';
CREATE FUNCTION tervane_cmd.one_out(a integer, OUT doubled integer) LANGUAGE sql AS 'SELECT a * 2';
CREATE FUNCTION tervane_cmd.two_out(a integer, OUT sum integer, OUT label text)
  LANGUAGE sql AS $$SELECT a + 1, 'n' || a$$;
CREATE FUNCTION tervane_cmd.in_out(INOUT x integer, y integer) LANGUAGE sql AS 'SELECT x + y';
CREATE FUNCTION tervane_cmd.no_args() RETURNS text LANGUAGE sql AS $$SELECT 'none'$$;
CREATE FUNCTION tervane_cmd.total(VARIADIC items integer[]) RETURNS integer
  LANGUAGE sql AS 'SELECT sum(i)::integer FROM unnest(items) i';
CREATE FUNCTION tervane_cmd.series(n integer) RETURNS SETOF integer LANGUAGE sql AS 'SELECT generate_series(1, n)';
CREATE FUNCTION tervane_cmd.pairs(n integer) RETURNS TABLE (k integer, v text)
  LANGUAGE sql AS $$SELECT g, 'v' || g FROM generate_series(1, n) g$$;
CREATE FUNCTION tervane_cmd.named_alike("a b" integer, a_b integer) RETURNS integer LANGUAGE sql AS 'SELECT $1 + $2';
CREATE FUNCTION tervane_cmd.open_cursor() RETURNS refcursor LANGUAGE plpgsql AS $$
DECLARE c refcursor := 'tervane_cursor';
BEGIN
  OPEN c FOR SELECT 1 AS one;
  RETURN c;
END $$;
CREATE FUNCTION tervane_cmd."Quoted Name"(x integer) RETURNS integer LANGUAGE sql AS 'SELECT x';

CREATE ROLE rqvt LOGIN PASSWORD 'wfxo3962';
CREATE DATABASE "Tervane_Main" OWNER rqvt ENCODING 'UTF8' TEMPLATE template0;

\connect "Tervane_Main"
SET client_encoding = 'UTF8';
SET ROLE rqvt;

CREATE TABLE tb_version (version_no text, domain_name text);
INSERT INTO tb_version VALUES ('1.0.6.1', '127.0.0.1');

CREATE TABLE tb_user (shop_code text, shop_name text, shop_branch text, access_yn text, work_gubun text);
INSERT INTO tb_user VALUES
  ('A000001', '가나다 판매점', '001', 'Y', '1'),
  ('A000002', '라마바 판매점', '001', 'Y', '1'),
  ('A000003', '사아자 판매점', '001', 'N', '1'),
  ('A000004', '차카타 판매점', '001', '', ''),
  ('A000001', '가나다 2호점', '002', 'Y', '1'),
  ('B000001', '파하 판매점', '001', 'Y', '1');

CREATE TABLE tb_usercfg (shop_code text, johap_cid text, johap text);
INSERT INTO tb_usercfg VALUES
  ('A000001', 'J01', 'Yes'), ('A000002', 'J01', 'Yes'), ('A000003', 'J01', 'Yes'),
  ('A000004', 'J01', 'Yes'), ('B000001', 'J02', 'No');

CREATE TABLE tb_password (shop_no text, branch_pass text);
INSERT INTO tb_password VALUES
  ('A000001001', '1234'), ('A000002001', '5678'), ('A000003001', '0000'),
  ('A000004001', '4444'), ('B000001001', '9999');

-- A copy of the central database whose version row the launcher's tests change (what the server
-- names as its address), leaving the one above as every other test expects it.
RESET ROLE;
CREATE DATABASE "Tervane_Launcher" OWNER rqvt ENCODING 'UTF8' TEMPLATE template0;
\connect "Tervane_Launcher"
SET client_encoding = 'UTF8';
SET ROLE rqvt;
CREATE TABLE tb_version (version_no text, domain_name text);
INSERT INTO tb_version VALUES ('1.0.6.1', '127.0.0.1');
CREATE TABLE tb_user (shop_code text, shop_name text, shop_branch text, access_yn text, work_gubun text);
INSERT INTO tb_user VALUES ('A000001', '가나다 판매점', '001', 'Y', '1');
CREATE TABLE tb_usercfg (shop_code text, johap_cid text, johap text);
INSERT INTO tb_usercfg VALUES ('A000001', 'J01', 'Yes');
CREATE TABLE tb_password (shop_no text, branch_pass text);
INSERT INTO tb_password VALUES ('A000001001', '1234');
