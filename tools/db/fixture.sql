-- The central database as the launcher sees it, with a few shops. Loaded by tools/services as the
-- superuser. Tests that need other roles or rows add them here or in a database of their own.
SET client_encoding = 'UTF8';
SET password_encryption = 'md5';

-- Roles of the provider's tests, one per way of logging in (pg_hba.conf lines of tools/services):
-- trust, a clear-text password, a SCRAM-stored password, and md5 over TLS only.
CREATE ROLE tervane_trust LOGIN;
CREATE ROLE tervane_clear LOGIN PASSWORD 'clear-pw';
CREATE ROLE tervane_ssl LOGIN PASSWORD 'ssl-pw';
SET password_encryption = 'scram-sha-256';
CREATE ROLE tervane_scram LOGIN PASSWORD 'scram-pw';
SET password_encryption = 'md5';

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
