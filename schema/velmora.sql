-- Velmora Laboratory Information Manager: the tables, for SQLite and PostgreSQL.
-- The loader (platform/data/SchemaScript.cpp) adapts the types per engine;
-- see README.md for the conventions. Column order is part of the format:
-- add new columns at the end of a table.

-- ---------------------------------------------------------------- application

-- System-control record: one row.
CREATE TABLE sysctrl (
  LabNo VARCHAR(14),
  InvoiceNo INTEGER,
  ControlNo INTEGER,
  Name VARCHAR(35),
  Address VARCHAR(35),
  City VARCHAR(20),
  St VARCHAR(2),
  Zip VARCHAR(10),
  Phone VARCHAR(20),
  PO VARCHAR(35),
  POCity VARCHAR(20),
  POSt VARCHAR(2),
  POZip VARCHAR(10),
  Fax VARCHAR(20),
  Email VARCHAR(35),
  Phone800 VARCHAR(20),
  CertLabNo VARCHAR(20),
  SysCtrlRowID @AUTOKEY@
);

-- Settings store, one row per setting. No column may be named ApplID:
-- that name marks the one-wide-row layout.
CREATE TABLE Appl (
  ApplControlName VARCHAR(30),
  ApplControlDescription VARCHAR(100),
  ApplControlGroup VARCHAR(30),
  ApplControlGroupSeq INTEGER,
  ApplControlType VARCHAR(15),
  ApplControlAsString VARCHAR(255),
  ApplControlMemo TEXT,
  ApplZDeleteFlag BOOLEAN,
  ApplZRowInsert TIMESTAMP,
  ApplZRowUpdate TIMESTAMP,
  ApplZRowUpdateCnt INTEGER,
  ApplZUserString VARCHAR(15),
  ApplRowID @AUTOKEY@
);
CREATE UNIQUE INDEX appl_controlname_ci ON Appl (@FOLD@(ApplControlName));
CREATE INDEX appl_controlgroup ON Appl (ApplControlGroup, ApplControlGroupSeq);

-- Counters, one per row.
CREATE TABLE Key (
  KeyID INT NOT NULL PRIMARY KEY,
  KeyFieldName VARCHAR(35),
  KeyNextNumber INTEGER,
  KeyZDeleteFlag BOOLEAN,
  KeyZRowInsert TIMESTAMP,
  KeyZRowUpdate TIMESTAMP,
  KeyZRowUpdateCnt INTEGER,
  KeyZUserString VARCHAR(8)
);
CREATE UNIQUE INDEX key_fieldname_ci ON Key (@FOLD@(KeyFieldName));

-- Error log, written by position: code, message, program time stamp,
-- server time of the insert, user.
CREATE TABLE errlog (
  ErrNbr VARCHAR(8),
  ErrMsg VARCHAR(255),
  ErrExeTS VARCHAR(20),
  ErrDTTM TIMESTAMP,
  ErrUser VARCHAR(12)
);

-- The laboratory's business and e-mail data: one row.
-- OwnerZRowUpdateCnt holds the SMTP authentication type.
-- OwnerEmailPassword holds the protected (encrypted) form, hence its width.
CREATE TABLE Owner (
  OwnerID INT NOT NULL PRIMARY KEY,
  OwnerBusName VARCHAR(50),
  OwnerAddress TEXT,
  OwnerCity VARCHAR(30),
  OwnerStateCode VARCHAR(3),
  OwnerPostalCode VARCHAR(14),
  OwnerCountryCode VARCHAR(3),
  OwnerPhone VARCHAR(15),
  OwnerTollFree VARCHAR(15),
  OwnerFax VARCHAR(15),
  OwnerEmail VARCHAR(50),
  OwnerWebPage VARCHAR(50),
  OwnerDisplayAddress TEXT,
  OwnerZDeleteFlag BOOLEAN,
  OwnerZRowInsert TIMESTAMP,
  OwnerZRowUpdate TIMESTAMP,
  OwnerZRowUpdateCnt INTEGER,
  OwnerZUserString VARCHAR(8),
  OwnerEmailPassword VARCHAR(255),
  OwnerSMTPServer VARCHAR(25),
  OwnerEmailAccount VARCHAR(25),
  OwnerBCCeMail BOOLEAN,
  OwnerContactPerson VARCHAR(30)
);

-- Owner messages by location: opened at start, otherwise untouched.
CREATE TABLE OwnInv (
  OwnInvCtrlID INT NOT NULL PRIMARY KEY,
  OwnInvCode VARCHAR(8),
  OwnInvLocation VARCHAR(10),
  OwnInvMessageName VARCHAR(10),
  OwnInvMessageMemo TEXT,
  OwnInvMessageActiveFlag BOOLEAN,
  OwnInvMessageStartDate DATE,
  OwnInvMessageEndDate DATE,
  OwnInvZDeleteFlag BOOLEAN,
  OwnInvZRowInsert TIMESTAMP,
  OwnInvZRowUpdate TIMESTAMP,
  OwnInvZRowUpdateCnt INTEGER,
  OwnInvZUserString VARCHAR(8)
);
CREATE INDEX owninv_location ON OwnInv (OwnInvLocation);

-- Stored grid layouts: one row per column of a grid. DGKey is shared by a
-- master row and its per-user copies, so it is no key.
CREATE TABLE ApplDG (
  DGKey INTEGER,
  DGUserName VARCHAR(64),
  DGFormName VARCHAR(20),
  DGGrid VARCHAR(20),
  DGField VARCHAR(25),
  DGShow INTEGER,
  DGColumn INTEGER,
  DGSize INTEGER,
  DGTitle VARCHAR(20),
  DGTitleAlignment VARCHAR(15),
  DGZDeleteFlag BOOLEAN,
  DGZRowInsert TIMESTAMP,
  DGZRowUpdate TIMESTAMP,
  DGZRowUpdateCnt INTEGER,
  DGZUserString VARCHAR(8),
  ApplDGRowID @AUTOKEY@
);
CREATE INDEX appldg_grid ON ApplDG (DGGrid);
CREATE INDEX appldg_gridcol ON ApplDG (DGGrid, DGColumn);
CREATE INDEX appldg_userformgridcol ON ApplDG (DGUserName, DGFormName, DGGrid, DGColumn);
-- One row per layout column, so that two programs seeding or copying a layout
-- at the same moment make it once (the master layout has no user name).
CREATE UNIQUE INDEX appldg_layout_column ON ApplDG
  (COALESCE(@FOLD@(DGUserName), ''), @FOLD@(DGFormName), @FOLD@(DGGrid), @FOLD@(DGField));

-- Print control: one output row per user key, report name and printer.
-- The user key holds a whole user name (64, domain logins too), so that stored
-- rows match it again.
CREATE TABLE printctrl (
  PrintCtrlID INTEGER,
  PrintCtrlUserName VARCHAR(64),
  PrintCtrlReportName VARCHAR(75),
  PrintCtrlPrinterName VARCHAR(75),
  PrintCtrlCopies INTEGER,
  PrintCtrlDocIdent VARCHAR(50),
  PrintCtrlBin INTEGER,
  PrintCtrlZDeleteFlag BOOLEAN,
  PrintCtrlZRowInsert TIMESTAMP,
  PrintCtrlZRowUpdate TIMESTAMP,
  PrintCtrlZRowUpdateCnt INTEGER,
  PrintCtrlZUserString VARCHAR(8),
  PrintCtrlRowID @AUTOKEY@
);
CREATE INDEX printctrl_id ON printctrl (PrintCtrlID);
CREATE INDEX printctrl_userreport ON printctrl (PrintCtrlUserName, PrintCtrlReportName);

-- User names of the menu-security scheme (read only).
CREATE TABLE umNames (
  umNamesName VARCHAR(64)
);

-- Standard footer paragraphs of the chemistry report.
CREATE TABLE RptFoot (
  RptFootKey @AUTOKEY@,
  RptFootDisplaySeq INTEGER,
  RptFootMemo TEXT,
  RptFootZDeleteFlag BOOLEAN,
  RptFootZRowInsert TIMESTAMP,
  RptFootZRowUpdate TIMESTAMP,
  RptFootZRowUpdateCnt INTEGER,
  RptFootZUserString VARCHAR(12)
);

-- PDF-form definitions (read only).
CREATE TABLE pdf (
  PdfID INT NOT NULL PRIMARY KEY,
  PdfDocName VARCHAR(60),
  PdfFileName VARCHAR(256),
  PdfConversion TEXT,
  PDFConversionTrucks TEXT,
  PDFState VARCHAR(2),
  PdfCharge MONEY4,
  PDFCheckedValue VARCHAR(10),
  PdfStates TEXT,
  PdfTranslate TEXT,
  PdfZDeleteFlag BOOLEAN,
  PdfZrowinsert TIMESTAMP,
  PdfZRowUpdate TIMESTAMP,
  PDFZRowUpdateCnt INTEGER,
  PdfzUserstr VARCHAR(8)
);

-- ---------------------------------------------------------------- customers

CREATE TABLE Customer (
  Customer_code VARCHAR(12) NOT NULL PRIMARY KEY,
  County VARCHAR(11),
  Route VARCHAR(25),
  Location VARCHAR(39),
  Sequence VARCHAR(4),
  ID VARCHAR(12),
  WSName VARCHAR(50),
  Cc_OSHD VARCHAR(3),
  Po VARCHAR(15),
  Cust_Cat VARCHAR(1),
  CCRpt VARCHAR(2),
  Type_of_Sample VARCHAR(11),
  Test VARCHAR(11),
  Price MONEY4,
  Billing_Type VARCHAR(5),
  Customer_Type VARCHAR(2),
  Invoice_nox VARCHAR(2),
  Report_nox VARCHAR(2),
  Next_inorganic_due_inlast DATE,
  Next_organic_due_orlast DATE,
  Next_radiological_due_rad DATE,
  Next_Volatile_Organic DATE,
  Water_System_Sources VARCHAR(30),
  Statecode VARCHAR(1)
);

-- One address per customer and address type. "add" is a keyword on SQLite.
CREATE TABLE CustAdd (
  Customer_code VARCHAR(12) NOT NULL,
  Atype VARCHAR(1) NOT NULL,
  Name VARCHAR(65),
  "add" VARCHAR(35),
  City_st VARCHAR(26),
  St VARCHAR(2),
  Zip VARCHAR(10),
  Phone VARCHAR(20),
  Fax VARCHAR(20),
  Contact VARCHAR(25),
  Email VARCHAR(60),
  MailType VARCHAR(2),
  CustAddEmail TEXT,
  CustAddEmailActive BOOLEAN,
  CustAddDisplayAddr TEXT,
  CustAddZDeleteFlag BOOLEAN,
  CustAddZRowInsert TIMESTAMP,
  CustAddzRowUpdate TIMESTAMP,
  CustAddzRowUpdateCnt INTEGER,
  CustAddzUserString VARCHAR(12),
  PRIMARY KEY (Customer_code, Atype)
);
-- The customer lookup pages through the addresses by name (and by the key).
CREATE INDEX custadd_name ON CustAdd (Name, Customer_code, Atype);

-- Water sources of a customer.
CREATE TABLE CustSrc (
  Customer_code VARCHAR(12),
  WSFSTATECODE VARCHAR(15),
  SAMPLEPOINT VARCHAR(15),
  WSFNAME VARCHAR(50),
  STLOCATION VARCHAR(50),
  SouceID VARCHAR(2),
  SourceName VARCHAR(60),
  SouceComment VARCHAR(60),
  Next_inorganic_due_inlast DATE,
  Next_organic_due_orlast DATE,
  Next_radiological_due_rad DATE,
  Next_Volatile_Organic DATE,
  CustSrcRowID @AUTOKEY@
);
CREATE INDEX custsrc_customer ON CustSrc (Customer_code, WSFSTATECODE, CustSrcRowID);

-- ---------------------------------------------------------------- catalogue

CREATE TABLE Tests (
  Test_Code VARCHAR(12) NOT NULL PRIMARY KEY,
  Test_Desc VARCHAR(35),
  Price_1 MONEY4,
  Price_2 MONEY4,
  Price_3 MONEY4,
  Price_4 MONEY4,
  Price_5 MONEY4,
  Test_order DOUBLE PRECISION,
  Group_Items VARCHAR(120),
  Units VARCHAR(20),
  Limits VARCHAR(12),
  Method VARCHAR(15),
  Linkfield VARCHAR(25),
  PushDateby INTEGER,
  Certified VARCHAR(4),
  TestsCertCode VARCHAR(8),
  TestsDetLimit VARCHAR(12),
  CollectedHours INTEGER,
  ReceivedHours INTEGER,
  TestsZDeleteFlag BOOLEAN,
  TestsZRowInsert TIMESTAMP,
  TestsZRowUpdate TIMESTAMP,
  TestsZRowUpdateCnt INTEGER,
  TestsZUserString VARCHAR(12)
);
CREATE INDEX tests_testdesc ON Tests (Test_Desc);
-- A new code is checked against the catalogue without regard to case.
CREATE INDEX tests_code_ci ON Tests (lower(Test_Code));

-- Members of group tests.
CREATE TABLE testsub (
  Test_Code VARCHAR(12),
  Sub_Code VARCHAR(12),
  Test_Desc VARCHAR(35),
  Test_order DOUBLE PRECISION,
  Units VARCHAR(20),
  Limits VARCHAR(12),
  Method VARCHAR(15),
  Price_1 MONEY4,
  StateCode VARCHAR(4),
  Certified VARCHAR(4),
  TestsCertCode VARCHAR(8),
  TestsDetLimit VARCHAR(12),
  CollectedHours INTEGER,
  ReceivedHours INTEGER,
  TestSubZDeleteFlag BOOLEAN,
  TestSubZRowInsert TIMESTAMP,
  TestSubZRowUpdate TIMESTAMP,
  TestSubZRowUpdateCnt INTEGER,
  TestSubZUserString VARCHAR(12),
  TestSubRowID @AUTOKEY@
);
CREATE INDEX testsub_testord ON testsub (Test_Code, Test_order);
CREATE INDEX testsub_testorder ON testsub (Test_order);
CREATE INDEX testsub_testdesc ON testsub (Test_Desc);
CREATE INDEX testsub_subcode ON testsub (Sub_Code);

-- Alternative methods of a test.
CREATE TABLE TestMeth (
  Method VARCHAR(12),
  Test_Code VARCHAR(12),
  Units VARCHAR(15),
  Limits VARCHAR(15),
  TestMethRowID @AUTOKEY@
);
CREATE INDEX testmeth_testcode ON TestMeth (Test_Code);

-- Microbiology methods and the standard methods they stand for.
CREATE TABLE H2oMethod (
  Method VARCHAR(12),
  Colilert BOOLEAN,
  "Colilert-18" BOOLEAN,
  Colisure BOOLEAN,
  Chromocult BOOLEAN,
  Coliscan BOOLEAN,
  Readycult BOOLEAN,
  SM9221B BOOLEAN,
  SM9221E BOOLEAN,
  SM9221F BOOLEAN,
  SM19thED BOOLEAN,
  SM20thED BOOLEAN,
  SM21stED BOOLEAN,
  SM9221D BOOLEAN,
  SM9221DE BOOLEAN,
  SM9221DF BOOLEAN,
  SM9222B BOOLEAN,
  SM9222BE BOOLEAN,
  SM9222BF BOOLEAN,
  SM9222BG BOOLEAN,
  SM9223 BOOLEAN,
  ColiTag BOOLEAN,
  Miagar BOOLEAN,
  mColiBlue BOOLEAN,
  Other VARCHAR(15),
  H2oMethodRowID @AUTOKEY@
);

-- ---------------------------------------------------------------- labs

CREATE TABLE Labs (
  Customer_code VARCHAR(12),
  LabNo VARCHAR(14) NOT NULL PRIMARY KEY,
  Invoice_no INTEGER,
  Month VARCHAR(26),
  Date_collected DATE,
  Time_Collected VARCHAR(12),
  Col_by VARCHAR(17),
  Container VARCHAR(4),
  Date_received DATE,
  Time_received VARCHAR(12),
  Recvd_by VARCHAR(6),
  Date_analysis DATE,
  Time_analysis VARCHAR(12),
  Location VARCHAR(20),
  Po VARCHAR(15),
  Comments VARCHAR(60),
  Cust_cat VARCHAR(1),
  Id VARCHAR(12),
  Tech VARCHAR(7),
  Cc_oshd VARCHAR(3),
  County VARCHAR(11),
  Total_due MONEY4,
  Paid MONEY4,
  Date_Paid DATE,
  Balance MONEY4,
  Billing_type VARCHAR(5),
  Report_nox VARCHAR(2),
  TestType VARCHAR(1),
  Customer_id VARCHAR(12),
  Date_reported DATE,
  Reported_by VARCHAR(7),
  Control_no DOUBLE PRECISION,
  SourceID VARCHAR(15),
  Location2 VARCHAR(40),
  CaseNarrative TEXT,
  LabsZDeleteFlag BOOLEAN,
  LabsZRowInsert TIMESTAMP,
  LabsZRowUpdate TIMESTAMP,
  LabsZRowUpdateCnt INTEGER,
  LabsZUserString VARCHAR(12),
  Batch INTEGER,
  LabsRptFootMemo TEXT,
  LabsNotes TEXT,
  Submitted BOOLEAN,
  Entered_by VARCHAR(6),
  Sample_Type VARCHAR(1),
  Bottle VARCHAR(25),
  SamplePoint VARCHAR(15),
  DataBank VARCHAR(3),
  CollectedDTTM TIMESTAMP,
  ReceivedDTTM TIMESTAMP
);
CREATE INDEX labs_customer ON Labs (Customer_code, LabNo);
CREATE INDEX labs_invoice ON Labs (Invoice_no);
CREATE INDEX labs_datereceived ON Labs (Date_received);
-- The reports window's selections: not reported and chemistry EDI by report
-- date, microbiology EDI by collection date, and the OSHD values made "Yes".
CREATE INDEX labs_datereported ON Labs (Date_reported);
CREATE INDEX labs_datecollected ON Labs (Date_collected);
CREATE INDEX labs_ccoshd ON Labs (Cc_oshd);
-- The billing runs' selection: the labs still to invoice (no invoice number,
-- or 0), in invoice order (customer, purchase order with none and empty
-- alike, lab). A selection uses it when it repeats the condition as written.
CREATE INDEX labs_unbilled ON Labs (Customer_code, COALESCE(Po, ''), LabNo) WHERE (Invoice_no IS NULL OR Invoice_no <= 0) AND Balance > 0;
-- The microbiology run: a pass's labs by print batch (its selection of the
-- unreported labs takes labs_datereported).
CREATE INDEX labs_batch ON Labs (Batch);

-- Chemistry results: one row per test of a lab, read in Test_Order. The order
-- is exact (hundredths): group members step by 0.01 past orders in use.
CREATE TABLE LabsChem (
  Customer_code VARCHAR(12),
  LabNo VARCHAR(14),
  Test_Order HUNDREDTHS,
  Test_code VARCHAR(12),
  Test_desc VARCHAR(35),
  Price MONEY4,
  Results VARCHAR(12),
  Test_Date DATE,
  Tech VARCHAR(7),
  Price_1 MONEY4,
  Price_2 MONEY4,
  Price_3 MONEY4,
  Price_4 MONEY4,
  Price_5 MONEY4,
  Method VARCHAR(15),
  Units VARCHAR(20),
  Limits VARCHAR(15),
  StateCode VARCHAR(4),
  LabID VARCHAR(20),
  LabsChemZDeleteFlag BOOLEAN,
  LabsChemZRowInsert TIMESTAMP,
  LabsChemZRowUpdate TIMESTAMP,
  LabsChemZRowUpdateCnt INTEGER,
  LabsChemZUserString VARCHAR(12),
  Certified VARCHAR(4),
  Accepted VARCHAR(1),
  AnalysisTime VARCHAR(12),
  Qualifier VARCHAR(3),
  DetLimit VARCHAR(12),
  Tech2 VARCHAR(7),
  DTTM1 TIMESTAMP,
  DTTM2 TIMESTAMP,
  LabsChemRowID @AUTOKEY@
);
-- The lab window's result rows of a lab, in their order (no sort).
CREATE INDEX labschem_lab ON LabsChem (LabNo, Test_Order @NULLSFIRST@, LabsChemRowID);
CREATE INDEX labschem_testcode ON LabsChem (Test_code);
-- The customer-code change rewrites a customer's rows of every table.
CREATE INDEX labschem_customer ON LabsChem (Customer_code);
-- The warning board: the pending rows (no done mark) by test and deadline.
CREATE INDEX labschem_pending ON LabsChem (Test_code, DTTM1) WHERE DTTM2 IS NULL;

-- Microbiology result: one row per microbiology lab.
CREATE TABLE LabsH2o (
  Customer_code VARCHAR(12),
  LabNo VARCHAR(14) NOT NULL PRIMARY KEY,
  Type_of_sample VARCHAR(20),
  Test VARCHAR(20),
  Method VARCHAR(12),
  Hr24 DOUBLE PRECISION,
  Hr48 DOUBLE PRECISION,
  Residual_CL2 VARCHAR(10),
  TC_Abs_Prs VARCHAR(8),
  Fecal_Abs_Prs VARCHAR(8),
  Ecoli_Abs_Prs VARCHAR(8),
  Nitrate VARCHAR(8),
  Date_Start DATE,
  Time_Start VARCHAR(8),
  Tech VARCHAR(7),
  Prev_date DATE,
  Prev_Lab VARCHAR(14),
  LabsH2oZDeleteFlag BOOLEAN,
  LabsH2oZRowInsert TIMESTAMP,
  LabsH2oZRowUpdate TIMESTAMP,
  LabsH2oZUserString VARCHAR(12),
  LabsH2oZRowUpdateCnt INTEGER,
  Nitrate_Date_Start DATE,
  Nitrate_Time_Start VARCHAR(8),
  Nitrate_Tech VARCHAR(7),
  temp1 VARCHAR(12),
  ProperContainer BOOLEAN,
  EvidenceOfCooling BOOLEAN,
  Temp VARCHAR(6),
  PropertTemp BOOLEAN,
  OldSample BOOLEAN,
  Leak BOOLEAN,
  HeavyGrowth BOOLEAN,
  Other TEXT,
  FailedNelac BOOLEAN
);
CREATE INDEX labsh2o_customer ON LabsH2o (Customer_code);

-- One row each time a reported lab is unlocked for editing. Filled by
-- position: customer, lab, report date, time of the unlock, user, test type.
CREATE TABLE editlog (
  Customer_code VARCHAR(12),
  LabNo VARCHAR(14),
  Date_reported DATE,
  insertdttm TIMESTAMP,
  EditLogUser VARCHAR(12),
  TestType VARCHAR(1),
  EditLogRowID @AUTOKEY@
);

-- ---------------------------------------------------------------- required tests and routes

CREATE TABLE reqtest (
  Customer_Code VARCHAR(12),
  Source VARCHAR(2),
  Test VARCHAR(12),
  Sampled DATE,
  Cycle VARCHAR(8),
  Required_by DATE,
  zReqTestDeleteFlag BOOLEAN,
  zReqTestRowInsert TIMESTAMP,
  zReqTestRowUpdate TIMESTAMP,
  zReqTestRowUpdateCnt INTEGER,
  zReqTestRowUserString VARCHAR(8),
  ReqTestRowID @AUTOKEY@
);
CREATE INDEX reqtest_customer ON reqtest (Customer_Code, Source, Test);
-- A customer's required tests in the order they were entered.
CREATE INDEX reqtest_customer_row ON reqtest (Customer_Code, ReqTestRowID);

-- Work table of candidate labs, shared by the required-test update and reports.
CREATE TABLE rtempReqTest (
  customer_code VARCHAR(12),
  sourceid VARCHAR(15),
  test_code VARCHAR(12),
  date_collected DATE,
  Date_received DATE,
  rtempReqTestRowID @AUTOKEY@
);

-- Stops of the collection routes.
CREATE TABLE Route1 (
  Route_name VARCHAR(25),
  Route_order DOUBLE PRECISION,
  Customer_code VARCHAR(12),
  Special_Location TEXT,
  Route1RowID @AUTOKEY@
);
CREATE INDEX route1_route ON Route1 (Route_name, Route_order);
-- Is a customer on a route (the invoice's route footer)?
CREATE INDEX route1_customer ON Route1 (Customer_code);

-- Notes of a route.
CREATE TABLE routen (
  Route_name VARCHAR(25),
  Route_notes TEXT,
  RouteNRowID @AUTOKEY@
);
-- One notes row per route: two desks selecting a new route make one.
CREATE UNIQUE INDEX routen_name ON routen (Route_name);

-- ---------------------------------------------------------------- accounts

CREATE TABLE Invoices (
  Customer_code VARCHAR(12),
  Invoice_No INT NOT NULL PRIMARY KEY,
  Date_Run DATE,
  Total MONEY4,
  Paid MONEY4,
  Balance MONEY4,
  Date_Paid DATE,
  Check_No VARCHAR(12),
  Type VARCHAR(2),
  AgeCurrent MONEY4,
  Age30 MONEY4,
  Age60 MONEY4,
  Age90 MONEY4,
  Comment VARCHAR(60)
);
CREATE INDEX invoices_customer ON Invoices (Customer_code, Invoice_No);
-- Invoice summary and write-off report by run date.
CREATE INDEX invoices_daterun ON Invoices (Date_Run);
-- Aging: the open invoices by run date, and the invoices holding an aging amount.
CREATE INDEX invoices_open ON Invoices (Date_Run) WHERE Balance <> 0;
CREATE INDEX invoices_aged ON Invoices (Invoice_No)
  WHERE AgeCurrent IS NOT NULL OR Age30 IS NOT NULL OR Age60 IS NOT NULL OR Age90 IS NOT NULL;
-- At most one interest invoice per customer and statement date.
CREATE UNIQUE INDEX invoices_interest ON Invoices (Date_Run, Customer_code) WHERE Type = 'SI';

CREATE TABLE Credits (
  Customer_code VARCHAR(12),
  Payment_Date DATE,
  "Lab#" VARCHAR(10),
  Invoice_no INTEGER,
  Total_due MONEY4,
  Paid MONEY4,
  Balance MONEY4,
  CreditsRowID @AUTOKEY@
);
CREATE INDEX credits_customer ON Credits (Customer_code);

-- Posted payments (history). TransNo: batch number . entry count (0.000).
CREATE TABLE Payments (
  TransNo DOUBLE PRECISION,
  Invoice_no VARCHAR(12),
  Customer_code VARCHAR(12),
  Payment_Date DATE,
  Amount_paid MONEY4,
  Total_due MONEY4,
  Paid MONEY4,
  Balance MONEY4,
  STotal_Due MONEY4,
  SPaid MONEY4,
  SBalance MONEY4,
  Check_No VARCHAR(12),
  PaymentsRowID @AUTOKEY@
);
CREATE INDEX payments_customer ON Payments (Customer_code);

-- Payments entered and not yet posted.
CREATE TABLE PayNew2 (
  TransNo DOUBLE PRECISION,
  Invoice_no VARCHAR(12),
  Customer_code VARCHAR(12),
  Payment_Date DATE,
  Amount_paid MONEY4,
  Total_due MONEY4,
  Paid MONEY4,
  Balance MONEY4,
  Check_No VARCHAR(12),
  PayNew2RowID @AUTOKEY@
);

-- Parts of split payments, linked to PayNew2 by TransNo.
CREATE TABLE PayNew2s (
  TransNo DOUBLE PRECISION,
  Invoice_no VARCHAR(12),
  Customer_code VARCHAR(12),
  Payment_Date DATE,
  Amount_paid MONEY4,
  Total_due MONEY4,
  Paid MONEY4,
  Balance MONEY4,
  PayNew2sRowID @AUTOKEY@
);
CREATE INDEX paynew2s_transno ON PayNew2s (TransNo);
-- One pending payment per invoice: a payment or split part is looked up by invoice number.
CREATE INDEX paynew2_invoice ON PayNew2 (Invoice_no);
CREATE INDEX paynew2s_invoice ON PayNew2s (Invoice_no);

-- ---------------------------------------------------------------- customer codes in any letter case

-- A customer-code change looks for the new code in every table that holds one,
-- in any letter case (the folded indexes), and moves the rows of the old code
-- (the indexes on the code itself; these four tables had none).
CREATE INDEX editlog_customer ON editlog (Customer_code);
CREATE INDEX rtempreqtest_customer ON rtempReqTest (customer_code);
CREATE INDEX paynew2_customer ON PayNew2 (Customer_code);
CREATE INDEX paynew2s_customer ON PayNew2s (Customer_code);
CREATE INDEX customer_code_ci ON Customer (@FOLD@(Customer_code));
CREATE INDEX custadd_code_ci ON CustAdd (@FOLD@(Customer_code));
CREATE INDEX custsrc_code_ci ON CustSrc (@FOLD@(Customer_code));
CREATE INDEX labs_code_ci ON Labs (@FOLD@(Customer_code));
CREATE INDEX labschem_code_ci ON LabsChem (@FOLD@(Customer_code));
CREATE INDEX labsh2o_code_ci ON LabsH2o (@FOLD@(Customer_code));
CREATE INDEX editlog_code_ci ON editlog (@FOLD@(Customer_code));
CREATE INDEX reqtest_code_ci ON reqtest (@FOLD@(Customer_code));
CREATE INDEX rtempreqtest_code_ci ON rtempReqTest (@FOLD@(Customer_code));
CREATE INDEX route1_code_ci ON Route1 (@FOLD@(Customer_code));
CREATE INDEX invoices_code_ci ON Invoices (@FOLD@(Customer_code));
CREATE INDEX credits_code_ci ON Credits (@FOLD@(Customer_code));
CREATE INDEX payments_code_ci ON Payments (@FOLD@(Customer_code));
CREATE INDEX paynew2_code_ci ON PayNew2 (@FOLD@(Customer_code));
CREATE INDEX paynew2s_code_ci ON PayNew2s (@FOLD@(Customer_code));
