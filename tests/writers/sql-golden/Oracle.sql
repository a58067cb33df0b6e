-- Insert
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (1,'O''Brien',to_date('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')) ;
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (2,'',null) ;
-- Update
update "app"."Orders" set "Name"='O''Brien',"Placed At"=to_date('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')
where "ID"=1 ;
update "app"."Orders" set "Name"='',"Placed At"=null
where "ID"=2 ;
-- Upsert
MERGE INTO "app"."Orders" USING dual ON ("ID"=1)
WHEN MATCHED THEN UPDATE SET "Name"='O''Brien',"Placed At"=to_date('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')
WHEN NOT MATCHED THEN INSERT ("ID","Name","Placed At")
VALUES (1,'O''Brien',to_date('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS'));
MERGE INTO "app"."Orders" USING dual ON ("ID"=2)
WHEN MATCHED THEN UPDATE SET "Name"='',"Placed At"=null
WHEN NOT MATCHED THEN INSERT ("ID","Name","Placed At")
VALUES (2,'',null);
-- Replace
delete from "app"."Orders";
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (1,'O''Brien',to_date('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')) ;
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (2,'',null) ;
