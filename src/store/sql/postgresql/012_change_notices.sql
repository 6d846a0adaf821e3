-- Every write to the tables behind the open lists tells the other programs on the server which
-- group of tables changed (channel trfp_<group>), so that their lists can read their rows again.
-- NOTIFY is sent at commit only, and once per channel and writer in a transaction: the payload is
-- the writing connection's process id, by which a program skips the notices of its own writes.
CREATE OR REPLACE FUNCTION trfp_notify_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('trfp_' || TG_ARGV[0], pg_backend_pid()::text);
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS trfp_change ON shd;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON shd
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('notes');
DROP TRIGGER IF EXISTS trfp_change ON shdsp;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON shdsp
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('notes');
DROP TRIGGER IF EXISTS trfp_change ON cust_sp;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON cust_sp
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('working');
DROP TRIGGER IF EXISTS trfp_change ON ddM;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON ddM
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('orders');
DROP TRIGGER IF EXISTS trfp_change ON ddd;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON ddd
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('orders');
DROP TRIGGER IF EXISTS trfp_change ON cgM;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON cgM
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('orders');
DROP TRIGGER IF EXISTS trfp_change ON cgd;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON cgd
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('orders');
DROP TRIGGER IF EXISTS trfp_change ON purM;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON purM
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('stockin');
DROP TRIGGER IF EXISTS trfp_change ON purd;
CREATE TRIGGER trfp_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON purd
    FOR EACH STATEMENT EXECUTE FUNCTION trfp_notify_change('stockin');
