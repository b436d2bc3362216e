-- Version 4: the warning board's pending rows by test and deadline.
CREATE INDEX IF NOT EXISTS labschem_pending ON LabsChem (Test_code, DTTM1) WHERE DTTM2 IS NULL;
