SELECT /*PRG# 6312*/ i.*
  FROM korva_pcp.item_parametro_codigo_barras i,
       korva_pcp.parametro_codigo_barras p
 WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras
   AND p.campo_chave = :campo_chave
   AND i.coluna_relacionada = decode(:coluna_relacionada, '', i.coluna_relacionada, :coluna_relacionada)
 ORDER BY p.id_parametro_codigo_barras, i.id_item_parametro_codigo_barras
