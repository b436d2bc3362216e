-- Version 2: what velmora.sql and defaults.sql gained since the first schema.
-- A database of the program made before versions were stored counts as
-- version 1 whatever it gained meanwhile, so every step here holds on a
-- database that has some of it already.

-- Indexes whose columns or folding changed.
DROP INDEX IF EXISTS appl_controlname_ci;
CREATE UNIQUE INDEX appl_controlname_ci ON Appl (@FOLD@(ApplControlName));
DROP INDEX IF EXISTS key_fieldname_ci;
CREATE UNIQUE INDEX key_fieldname_ci ON Key (@FOLD@(KeyFieldName));
DROP INDEX IF EXISTS custadd_name;
CREATE INDEX custadd_name ON CustAdd (Name, Customer_code, Atype);
DROP INDEX IF EXISTS custsrc_customer;
CREATE INDEX custsrc_customer ON CustSrc (Customer_code, WSFSTATECODE, CustSrcRowID);
DROP INDEX IF EXISTS labschem_lab;
CREATE INDEX labschem_lab ON LabsChem (LabNo, Test_Order @NULLSFIRST@, LabsChemRowID);

-- The indexes of the tables that SQLite made anew (upgrade-2.sqlite.sql).
CREATE INDEX IF NOT EXISTS appldg_grid ON ApplDG (DGGrid);
CREATE INDEX IF NOT EXISTS appldg_gridcol ON ApplDG (DGGrid, DGColumn);
CREATE INDEX IF NOT EXISTS appldg_userformgridcol ON ApplDG (DGUserName, DGFormName, DGGrid, DGColumn);
CREATE INDEX IF NOT EXISTS printctrl_id ON printctrl (PrintCtrlID);
CREATE INDEX IF NOT EXISTS printctrl_userreport ON printctrl (PrintCtrlUserName, PrintCtrlReportName);
CREATE INDEX IF NOT EXISTS labschem_testcode ON LabsChem (Test_code);

-- One row per layout column: copies made twice by two desks at once go first,
-- the oldest row of each column kept.
DELETE FROM ApplDG WHERE ApplDGRowID NOT IN (
  SELECT MIN(ApplDGRowID) FROM ApplDG GROUP BY COALESCE(@FOLD@(DGUserName), ''), @FOLD@(DGFormName), @FOLD@(DGGrid), @FOLD@(DGField));

-- Indexes added since.
CREATE UNIQUE INDEX IF NOT EXISTS appldg_layout_column ON ApplDG (COALESCE(@FOLD@(DGUserName), ''), @FOLD@(DGFormName), @FOLD@(DGGrid), @FOLD@(DGField));
CREATE INDEX IF NOT EXISTS tests_code_ci ON Tests (lower(Test_Code));
CREATE INDEX IF NOT EXISTS labs_datereported ON Labs (Date_reported);
CREATE INDEX IF NOT EXISTS labs_datecollected ON Labs (Date_collected);
CREATE INDEX IF NOT EXISTS labs_ccoshd ON Labs (Cc_oshd);
CREATE INDEX IF NOT EXISTS labs_unbilled ON Labs (Customer_code, COALESCE(Po, ''), LabNo) WHERE Invoice_no IS NULL AND Balance > 0;
CREATE INDEX IF NOT EXISTS labs_batch ON Labs (Batch);
CREATE INDEX IF NOT EXISTS labschem_customer ON LabsChem (Customer_code);
CREATE INDEX IF NOT EXISTS labsh2o_customer ON LabsH2o (Customer_code);
CREATE INDEX IF NOT EXISTS reqtest_customer_row ON reqtest (Customer_Code, ReqTestRowID);
CREATE INDEX IF NOT EXISTS route1_customer ON Route1 (Customer_code);
CREATE INDEX IF NOT EXISTS invoices_daterun ON Invoices (Date_Run);
CREATE INDEX IF NOT EXISTS invoices_open ON Invoices (Date_Run) WHERE Balance <> 0;
CREATE INDEX IF NOT EXISTS invoices_aged ON Invoices (Invoice_No) WHERE AgeCurrent IS NOT NULL OR Age30 IS NOT NULL OR Age60 IS NOT NULL OR Age90 IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS invoices_interest ON Invoices (Date_Run, Customer_code) WHERE Type = 'SI';
CREATE INDEX IF NOT EXISTS credits_customer ON Credits (Customer_code);
CREATE INDEX IF NOT EXISTS paynew2_invoice ON PayNew2 (Invoice_no);
CREATE INDEX IF NOT EXISTS paynew2s_invoice ON PayNew2s (Invoice_no);
CREATE INDEX IF NOT EXISTS editlog_customer ON editlog (Customer_code);
CREATE INDEX IF NOT EXISTS rtempreqtest_customer ON rtempReqTest (customer_code);
CREATE INDEX IF NOT EXISTS paynew2_customer ON PayNew2 (Customer_code);
CREATE INDEX IF NOT EXISTS paynew2s_customer ON PayNew2s (Customer_code);
CREATE INDEX IF NOT EXISTS customer_code_ci ON Customer (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS custadd_code_ci ON CustAdd (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS custsrc_code_ci ON CustSrc (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS labs_code_ci ON Labs (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS labschem_code_ci ON LabsChem (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS labsh2o_code_ci ON LabsH2o (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS editlog_code_ci ON editlog (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS reqtest_code_ci ON reqtest (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS rtempreqtest_code_ci ON rtempReqTest (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS route1_code_ci ON Route1 (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS invoices_code_ci ON Invoices (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS credits_code_ci ON Credits (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS payments_code_ci ON Payments (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS paynew2_code_ci ON PayNew2 (@FOLD@(Customer_code));
CREATE INDEX IF NOT EXISTS paynew2s_code_ci ON PayNew2s (@FOLD@(Customer_code));

-- Settings rows added since (kept where a desk made them already).
-- Lab reports: the pictures the laboratory supplies (file paths; empty: none)
-- and the standard lines of the microbiology test report's footer (a list,
-- read by its description).
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('ReportLogoFile', 'Report Logo File', 'Reports', 1, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('ReportSignatureFile', 'Report Signature File', 'Reports', 2, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplZDeleteFlag)
  VALUES ('Micro2 Footer', 'Micro2 Footer', 'Reports', 3, 'Memo', FALSE)
  ON CONFLICT DO NOTHING;

-- The lines at the foot of every statement page (a list, read by its description).
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplZDeleteFlag)
  VALUES ('Statement Footer', 'Statement Footer', 'Reports', 4, 'Memo', FALSE)
  ON CONFLICT DO NOTHING;
