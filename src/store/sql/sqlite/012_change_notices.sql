-- Nothing to store in a file: the programs sharing it see each other's writes through
-- PRAGMA data_version. The step keeps the file's version in line with the server's.
SELECT 1;
