-- Version 2 on PostgreSQL, before upgrade-2.sql: the widened user names and
-- the exact result order (hundredths: 10.01 is 1001), the order converted only
-- where it is still a fraction.
ALTER TABLE ApplDG ALTER COLUMN DGUserName TYPE VARCHAR(64);
ALTER TABLE printctrl ALTER COLUMN PrintCtrlUserName TYPE VARCHAR(64);
ALTER TABLE umNames ALTER COLUMN umNamesName TYPE VARCHAR(64);
DO $$
BEGIN
  IF (SELECT format_type(atttypid, NULL) FROM pg_attribute
      WHERE attrelid = 'labschem'::regclass AND attname = 'test_order') = 'double precision' THEN
    ALTER TABLE LabsChem ALTER COLUMN Test_Order TYPE hundredths USING round(Test_Order * 100)::bigint;
  END IF;
END
$$;
