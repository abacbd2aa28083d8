SELECT lq.data_abate DATA_ABATE,
       r.id_recepcao_produto LOTE_RECEPCAO,
       e.codigo_entidade || ' - ' || e.nome || decode(rir.sif, NULL, '', ' - SIF: ' || rir.sif) PROCEDENCIA,
       SUM(pd.peso) PESO
  FROM korva_pcp.lote_entrada l,
       korva_pcp.tabela_pcp t,
       korva_pcp.ordem_producao o,
       korva_pec.pesagem_desossa pd,
       korva_pcp.lote_entrada lq,
       korva_ven.item_recepcao_produto ir,
       korva_ven.recepcao_produto r,
       korva_ven.entidade e,
       korva_pcp.recepcao_item_rastreado rir
 WHERE l.id_lote_entrada = :id_lote_entrada
   AND l.id_tabela_pcp = t.id_tabela_pcp
   AND o.id_tabela_pcp = t.id_tabela_pcp
   AND pd.id_ordem_producao = o.id_ordem_producao
   AND lq.id_lote_entrada = pd.id_lote_entrada
   AND ir.id_item_recepcao_produto = lq.id_item_recepcao_produto
   AND ir.id_recepcao_produto = r.id_recepcao_produto
   AND r.id_entidade = e.id_entidade
   AND ir.id_recepcao_item_rastreado = rir.id_recepcao_item_rastreado(+)
 GROUP BY lq.data_abate,
          r.id_recepcao_produto,
          e.codigo_entidade || ' - ' || e.nome || decode(rir.sif, NULL, '', ' - SIF: ' || rir.sif)
UNION ALL
SELECT B.DATA_ABATE, B.LOTE_RECEPCAO, B.PROCEDENCIA, SUM(B.PESO) PESO
  FROM (SELECT G.DATA_ABATE,
               G.LOTE_RECEPCAO,
               korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade(G.ID_LOTE_ABATE) PROCEDENCIA,
               G.PESO
          FROM (SELECT la.data DATA_ABATE,
                       la.sequencia LOTE_RECEPCAO,
                       la.id_lote_abate ID_LOTE_ABATE,
                       SUM(nvl(pd.peso, q.peso)) PESO
                  FROM korva_pcp.lote_entrada l,
                       korva_ven.produto p,
                       korva_pcp.tabela_pcp t,
                       korva_pcp.quarteio q,
                       korva_pec.pesagem_desossa pd,
                       korva_pec.registro_abate r,
                       korva_pec.lote_abate la
                 WHERE l.id_lote_entrada = :id_lote_entrada
                   AND l.sequencial_produto = p.sequencial_produto
                   AND p.tipo_classificacao = 'CCO'
                   AND l.id_tabela_pcp = t.id_tabela_pcp
                   AND q.id_tabela_pcp = t.id_tabela_pcp
                   AND l.id_lote_entrada = q.id_lote_entrada
                   AND l.id_lote_entrada = pd.id_lote_entrada(+)
                   AND q.id_registro_abate = r.id_registro_abate
                   AND r.id_lote_abate = la.id_lote_abate
                 GROUP BY la.data, la.sequencia, la.id_lote_abate
                UNION ALL
                -- Boneless meat by print day: every weighing of the production tables that
                -- printed boxes that day, each weighing counted once however many boxes its
                -- table printed.
                SELECT la.data,
                       la.sequencia,
                       la.id_lote_abate,
                       SUM(nvl(pd.peso, q.peso))
                  FROM korva_pcp.tabela_pcp t,
                       korva_pcp.ordem_producao o,
                       korva_pec.pesagem_desossa pd,
                       korva_pcp.quarteio q,
                       korva_pec.registro_abate r,
                       korva_pec.lote_abate la
                 WHERE t.id_tabela_pcp IN (SELECT l.id_tabela_pcp
                                             FROM korva_pcp.lote_entrada l,
                                                  korva_ven.produto p
                                            WHERE l.data_impressa = :data_abate
                                              AND NOT EXISTS (SELECT 1 FROM korva_pcp.quarteio qb WHERE qb.id_lote_entrada = l.id_lote_entrada)
                                              AND l.sequencial_produto = p.sequencial_produto)
                   AND o.id_tabela_pcp = t.id_tabela_pcp
                   AND o.id_ordem_producao = pd.id_ordem_producao
                   AND q.id_lote_entrada = pd.id_lote_entrada
                   AND q.id_registro_abate = r.id_registro_abate
                   AND r.id_lote_abate = la.id_lote_abate
                   AND NOT EXISTS (SELECT 1
                                     FROM korva_pcp.lote_entrada lp,
                                          korva_ven.produto pp,
                                          korva_pcp.tabela_pcp tp,
                                          korva_pcp.ordem_producao op,
                                          korva_pec.pesagem_desossa pdp,
                                          korva_pcp.quarteio qp,
                                          korva_pec.registro_abate rp,
                                          korva_pec.lote_abate lap
                                    WHERE lp.id_lote_entrada = :id_lote_entrada
                                      AND NOT EXISTS (SELECT 1 FROM korva_pcp.quarteio qc WHERE qc.id_lote_entrada = lp.id_lote_entrada)
                                      AND lp.sequencial_produto = pp.sequencial_produto
                                      AND lp.id_tabela_pcp = tp.id_tabela_pcp
                                      AND op.id_tabela_pcp = tp.id_tabela_pcp
                                      AND op.id_ordem_producao = pdp.id_ordem_producao
                                      AND qp.id_lote_entrada = pdp.id_lote_entrada
                                      AND qp.id_registro_abate = rp.id_registro_abate
                                      AND rp.id_lote_abate = lap.id_lote_abate)
                 GROUP BY la.data, la.sequencia, la.id_lote_abate) G
        UNION ALL
        SELECT DISTINCT la.data,
               la.sequencia,
               korva_pec.pkg_lote_abate.propriedade_rural_lote_cidade(la.id_lote_abate),
               l.peso
          FROM korva_pcp.lote_entrada l,
               korva_ven.produto p,
               korva_pcp.tabela_pcp t,
               korva_pec.lote_abate la,
               korva_pec.ordem_compra_gado oc
         WHERE l.id_lote_entrada = :id_lote_entrada
           AND l.sequencial_produto = p.sequencial_produto
           AND p.tipo_classificacao = 'MIU'
           AND l.id_tabela_pcp = t.id_tabela_pcp
           AND t.data_programacao = la.data
           AND la.id_ordem_compra_gado = oc.id_ordem_compra_gado
           AND oc.codigo_empresa = t.codigo_empresa
           AND EXISTS (SELECT 1 FROM korva_pec.carcaca_pesagem cp WHERE cp.id_lote_abate = la.id_lote_abate)) B
 GROUP BY B.DATA_ABATE, B.LOTE_RECEPCAO, B.PROCEDENCIA
 ORDER BY 1, 2, 3
