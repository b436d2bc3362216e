-- Version 3: a lab numbered 0 is not invoiced, so the index of the labs still
-- to invoice takes it too.
DROP INDEX IF EXISTS labs_unbilled;
CREATE INDEX labs_unbilled ON Labs (Customer_code, COALESCE(Po, ''), LabNo) WHERE (Invoice_no IS NULL OR Invoice_no <= 0) AND Balance > 0;
