-- Insert
insert into [app].[Orders] ([ID],[Name],[Placed At]) 
  values (1,'O''Brien','2024-05-01 13:45:00') ;
insert into [app].[Orders] ([ID],[Name],[Placed At]) 
  values (2,'',null) ;
-- Update
update [app].[Orders] set [Name]='O''Brien',[Placed At]='2024-05-01 13:45:00'
where [ID]=1 ;
update [app].[Orders] set [Name]='',[Placed At]=null
where [ID]=2 ;
-- Replace
delete from [app].[Orders];
insert into [app].[Orders] ([ID],[Name],[Placed At]) 
  values (1,'O''Brien','2024-05-01 13:45:00') ;
insert into [app].[Orders] ([ID],[Name],[Placed At]) 
  values (2,'',null) ;
