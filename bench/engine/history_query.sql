SELECT Y.*
  FROM (SELECT ROWNUM SEQUENCIA_OPERACAO, Z.*
          FROM (SELECT X.OPERACAO, X.DATA_OPERACAO, X.LINHA_1, X.LINHA_2, X.LINHA_3, X.LINHA_4, X.LINHA_5,
                       X.LINHA_6, X.ID_LOTE_ENTRADA, X.STATUS, X.COR, X.PESO_OPERACAO || ' Kg' PESO_OPERACAO
                  FROM (SELECT 'Estorno Produção' OPERACAO, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO DATA_OPERACAO,
                               'Usuário: ' || L.USUARIO_ESTORNO LINHA_1,
                               'Motivo: ' || L.ID_MOTIVO_ESTORNO || ' - ' || ME.DESCRICAO LINHA_2,
                               'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO || ' - ' || A.NOME LINHA_3, ' ' LINHA_4,
                               'OP: ' || T.ID_TABELA_PCP || ' - ' || T.DESCRICAO LINHA_5, ' ' LINHA_6,
                               'Estornada' STATUS, 1 COR, TO_CHAR(L.PESO, 'FM9999.00') PESO_OPERACAO
                          FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_MAT.ALMOXARIFADO A, KORVA_PCP.MOTIVO_ESTORNO_PRODUCAO ME, KORVA_PCP.TABELA_PCP T
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND A.CODIGO_ALMOXARIFADO(+) = L.CODIGO_ALMOXARIFADO
                           AND L.ID_MOTIVO_ESTORNO = ME.ID_MOTIVO_ESTORNO(+)
                           AND L.ID_TABELA_PCP = T.ID_TABELA_PCP(+)
                           AND L.ID_RECEPCAO_PRODUTO IS NULL AND L.ID_BOLETIM_OCORRENCIA_DEV IS NULL
                        UNION ALL
                        SELECT 'Excluída - Devolução Física', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO,
                               'Usuário: ' || L.USUARIO_ESTORNO,
                               'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO || ' - ' || A.NOME,
                               'B.O.: ' || L.ID_BOLETIM_OCORRENCIA_DEV,
                               'Cliente: ' || C.CODIGO_CLIENTE || '-' || C.RAZAO_SOCIAL, ' ', ' ',
                               'Excluída', 1, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_MAT.ALMOXARIFADO A, KORVA_VEN.BOLETIM_OCORRENCIA_DEV BO, KORVA_FIN.CLIENTE C
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.ID_BOLETIM_OCORRENCIA_DEV IS NOT NULL
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
                           AND L.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV(+)
                           AND BO.CODIGO_CLIENTE = C.CODIGO_CLIENTE(+)
                        UNION ALL
                        SELECT 'Excluída - Recepção de Produtos', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ESTORNO,
                               'Usuário: ' || L.USUARIO_ESTORNO,
                               'Almoxarifado: ' || A.CODIGO_ALMOXARIFADO || ' - ' || A.NOME,
                               'Recepção Nro.: ' || L.ID_RECEPCAO_PRODUTO,
                               'Fornecedor: ' || F.CODIGO_FORNECEDOR || '-' || F.RAZAO_SOCIAL, ' ', ' ',
                               'Excluída', 1, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_MAT.ALMOXARIFADO A, KORVA_VEN.RECEPCAO_PRODUTO RP, KORVA_MAT.FORNECEDOR F
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.ID_RECEPCAO_PRODUTO IS NOT NULL
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
                           AND L.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO(+)
                           AND RP.ID_ENTIDADE = F.ID_ENTIDADE(+)
                        UNION ALL
                        SELECT DECODE(H.BLOQUEADO, 1, 'Produção Bloqueada', 'Produção Desbloqueada'), L.NUMERO_CAIXA,
                               L.ID_LOTE_ENTRADA, H.DATA_OPERACAO, NULL, NULL, 'Usuário: ' || H.USUARIO, NULL,
                               'Setor Responsável: ' || S.CODIGO_SETOR || ' - ' || S.DESCRICAO,
                               DECODE(H.BLOQUEADO, 1, 'Motivo Bloqueio: ', 'Motivo Desbloqueio: ') ||
                                   MO.CODIGO_MOTIVO_BLOQUEIO || ' - ' || MO.DESCRICAO,
                               DECODE(H.BLOQUEADO, 1, 'Bloqueada', 'Desbloqueada'), DECODE(H.BLOQUEADO, 1, 1, 0),
                               TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA H,
                               KORVA_PCP.SETOR_INDUSTRIA S, KORVA_PCP.MOTIVO_BLOQUEIO MO
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.ID_LOTE_ENTRADA = H.ID_LOTE_ENTRADA
                           AND H.ID_SETOR_INDUSTRIA = S.ID_SETOR_INDUSTRIA
                           AND H.ID_MOTIVO_BLOQUEIO = MO.ID_MOTIVO_BLOQUEIO
                        UNION ALL
                        SELECT 'Recepção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
                               'Nota Fiscal: ' || NE.ESPECIE || ' - ' || R.NUMERO_NOTA_ENTRADA || ' - Série: ' || R.SERIE,
                               'Categoria: ' || CNE.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || CNE.DESCRICAO,
                               'Fornecedor: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
                               'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO, ' ', ' ',
                               'Recepcionada', 0, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT,
                               KORVA_MAT.FORNECEDOR FORN, KORVA_MAT.NOTA_ENTRADA NE,
                               KORVA_MAT.CATEGORIA_NOTA_ENTRADA CNE
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
                           AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
                           AND ENT.ID_ENTIDADE = FORN.ID_ENTIDADE AND R.NUMERO_NOTA_ENTRADA = NE.NOTA_ENTRADA
                           AND R.SERIE = NE.SERIE AND NE.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR
                           AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = CNE.SEQUENCIAL_CATEGORIA_ENTRADA
                        UNION ALL
                        SELECT 'Recepção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA, 'Nota Fiscal: ',
                               'Categoria: ', 'Fornecedor: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
                               'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO, ' ', ' ',
                               'Recepcionada', 0, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
                           AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
                           AND R.SEQUENCIAL_NOTA_SAIDA IS NULL
                           AND NOT EXISTS (SELECT 1 FROM KORVA_MAT.NOTA_ENTRADA NE, KORVA_MAT.FORNECEDOR F
                                            WHERE NE.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR
                                              AND F.ID_ENTIDADE = R.ID_ENTIDADE
                                              AND NE.NOTA_ENTRADA = R.NUMERO_NOTA_ENTRADA AND NE.SERIE = R.SERIE)
                        UNION ALL
                        SELECT 'Recepção - NFe Cancelada', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
                               'Nota Fiscal: ' || NS.NOTA_SAIDA || ' Série: ' || NS.SERIE,
                               'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
                               'Cliente: ' || ENT.CODIGO_ENTIDADE || ' - ' || ENT.NOME,
                               'Recepção Nro: ' || R.ID_RECEPCAO_PRODUTO,
                               'Data Cancelamento: ' || NS.DATA_CANCELAMENTO, ' ',
                               'Recepcionada', 0, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_RECEPCAO_PRODUTO IR, KORVA_VEN.RECEPCAO_PRODUTO R, KORVA_VEN.ENTIDADE ENT,
                               KORVA_MAT.NOTA_SAIDA NS, KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_FIN.CLIENTE CL
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_ITEM_RECEPCAO_PRODUTO = IR.ID_ITEM_RECEPCAO_PRODUTO
                           AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND R.ID_ENTIDADE = ENT.ID_ENTIDADE
                           AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
                           AND NS.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
                           AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
                           AND NOT EXISTS (SELECT 1 FROM KORVA_MAT.NOTA_ENTRADA NE, KORVA_MAT.FORNECEDOR F
                                            WHERE NE.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR
                                              AND F.ID_ENTIDADE = R.ID_ENTIDADE
                                              AND NE.NOTA_ENTRADA = R.NUMERO_NOTA_ENTRADA AND NE.SERIE = R.SERIE)
                        UNION ALL
                        SELECT 'Expedição', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, ITL.DATA_MOVIMENTACAO,
                               'Pedido Nro: ' || PE.SEQUENCIAL_PEDIDO,
                               'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
                               'Cliente: ' || PE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL, ' ',
                               'Usuário: ' || ITL.USUARIO_CRIACAO, ' ',
                               'Expedida', 0, TO_CHAR(ITL.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
                               KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_FIN.CLIENTE CL
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE
                           AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
                           AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
                           AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
                           AND PE.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
                        UNION ALL
                        SELECT 'Faturamento', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, NVL(NFE.DATA_CRIACAO, PE.DATA_FATURAMENTO),
                               'Nota Fiscal: ' || NS.ESPECIE || ' - ' || NS.NOTA_SAIDA || ' - Série: ' || NS.SERIE,
                               'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
                               'Cliente: ' || PE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
                               'Pedido Nro: ' || PE.SEQUENCIAL_PEDIDO, ' ', ' ',
                               'Vendida', 2, TO_CHAR(ITL.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
                               KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA NS, KORVA_FIN.CLIENTE CL,
                               KORVA_NFE.NOTA_FISCAL NFE
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_ITEM_PEDIDO_LOTE = ITL.ID_ITEM_PEDIDO_LOTE
                           AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
                           AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
                           AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
                           AND PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
                           AND NFE.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL
                        UNION ALL
                        SELECT 'Devolução', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
                               'Nota Fiscal: ' || NE.ESPECIE || ' - ' || NE.NOTA_ENTRADA || ' - Série: ' || NE.SERIE,
                               'Categoria: ' || CNE.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || CNE.DESCRICAO,
                               'Cliente: ' || NE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
                               'B.O.: ' || BO.ID_BOLETIM_OCORRENCIA_DEV, ' ', ' ',
                               'Devolvida', 0, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_LOTE_DEVOLUCAO ILD, KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BOI,
                               KORVA_VEN.BOLETIM_OCORRENCIA_DEV BO, KORVA_MAT.NOTA_ENTRADA NE,
                               KORVA_MAT.CATEGORIA_NOTA_ENTRADA CNE, KORVA_FIN.CLIENTE CL
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_ITEM_LOTE_DEVOLUCAO = ILD.ID_ITEM_LOTE_DEVOLUCAO
                           AND ILD.ID_BOLETIM_OCORRENCIA_DEV_ITEM = BOI.ID_BOLETIM_OCORRENCIA_DEV_ITEM
                           AND BOI.ID_BOLETIM_OCORRENCIA_DEV = BO.ID_BOLETIM_OCORRENCIA_DEV
                           AND BO.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA(+)
                           AND NE.SEQUENCIAL_CATEGORIA_ENTRADA = CNE.SEQUENCIAL_CATEGORIA_ENTRADA(+)
                           AND NE.CODIGO_CLIENTE = CL.CODIGO_CLIENTE(+)
                        UNION ALL
                        SELECT 'Requisição', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, RP.DATA_MOVIMENTO,
                               'Nro Requisição: ' || RP.ID_REQUISICAO_PRODUTO, 'Usuário: ' || RPI.USUARIO,
                               ' ', ' ', ' ', ' ', 'Requisitada', 2, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.REQUISICAO_PRODUTO_ITEM RPI, KORVA_VEN.REQUISICAO_PRODUTO RP
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_REQUISICAO_PRODUTO_ITEM = RPI.ID_REQUISICAO_PRODUTO_ITEM
                           AND RPI.ID_REQUISICAO_PRODUTO = RP.ID_REQUISICAO_PRODUTO
                        UNION ALL
                        SELECT 'Cancelada em Inventário', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, I.DATA_FIM_CONTAGEM,
                               'Nro Inventário: ' || I.ID_INVENTARIO,
                               'Almoxarifado: ' || ALM.CODIGO_ALMOXARIFADO || ' - ' || ALM.NOME,
                               ' ', ' ', ' ', ' ', 'Cancelada', 1, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_PCP.INVENTARIO_CANCELADAS IC, KORVA_PCP.INVENTARIO_PRODUTO IPDT,
                               KORVA_PCP.INVENTARIO I, KORVA_MAT.ALMOXARIFADO ALM
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_LOTE_ENTRADA = IC.ID_LOTE_ENTRADA
                           AND IC.ID_INVENTARIO_PRODUTO = IPDT.ID_INVENTARIO_PRODUTO
                           AND IPDT.ID_INVENTARIO = I.ID_INVENTARIO AND I.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO
                        UNION ALL
                        SELECT 'Cancelada', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_MOVIMENTACAO_SAIDA,
                               'Usuário Cancelamento: ' || L.USUARIO_CANCELAMENTO,
                               'Almoxarifado: ' || ALM.CODIGO_ALMOXARIFADO || ' - ' || ALM.NOME,
                               ' ', ' ', ' ', ' ', 'Cancelada', 1, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_MAT.ALMOXARIFADO ALM
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO AND L.CANCELADO = 1
                           AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.INVENTARIO_CANCELADAS IC
                                            WHERE IC.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
                           AND NOT EXISTS (SELECT 1 FROM KORVA_PEC.PESAGEM_DESOSSA PD, KORVA_PCP.ORDEM_PRODUCAO OP
                                            WHERE PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
                                              AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO)
                        UNION ALL
                        SELECT 'Enviada Para Armazenagem', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA,
                               NVL(NFE.DATA_CRIACAO, PE.DATA_FATURAMENTO) + (1 / 24 / 60 / 60),
                               'Nota Fiscal: ' || NS.ESPECIE || ' - ' || NS.NOTA_SAIDA || ' - Série: ' || NS.SERIE,
                               'Categoria: ' || CP.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || CP.DESCRICAO,
                               'Cliente: ' || PE.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL,
                               'Pedido Nro: ' || PE.SEQUENCIAL_PEDIDO, ' ', ' ',
                               'Armazenada', 2, TO_CHAR(ITL.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_VEN.ITEM_PEDIDO_LOTE ITL, KORVA_VEN.ITEM_PEDIDO IP, KORVA_VEN.PEDIDO PE,
                               KORVA_VEN.CATEGORIA_PEDIDO CP, KORVA_MAT.NOTA_SAIDA NS, KORVA_FIN.CLIENTE CL,
                               KORVA_NFE.NOTA_FISCAL NFE
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM = ITL.ID_ITEM_PEDIDO_LOTE
                           AND ITL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
                           AND IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
                           AND PE.SEQUENCIAL_CATEGORIA_PEDIDO = CP.SEQUENCIAL_CATEGORIA_PEDIDO
                           AND PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND NS.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
                           AND NFE.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL
                           AND L.ITEM_PEDIDO_LOTE_ARMAZENAGEM IS NOT NULL AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
                           AND L.CANCELADO = 0
                        UNION ALL
                        SELECT 'Consumo em O.P.', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, PD.DATA_MOVIMENTO,
                               'O.P.: ' || TP.ID_TABELA_PCP,
                               'Linha de Produção: ' || LPC.ID_LINHA_PRODUCAO || ' - ' || LPC.DESCRICAO,
                               'Descrição: ' || TP.DESCRICAO,
                               'Família: ' || FAM.CODIGO_FAMILIA || ' - ' || FAM.DESCRICAO,
                               'Usuário: ' || PD.USUARIO,
                               'Data Movimentação: ' || TO_CHAR(L.DATA_MOVIMENTACAO_SAIDA, 'dd/mm/yyyy hh24:mi:ss'),
                               'Consumida Produção', 2, TO_CHAR(PD.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_PEC.PESAGEM_DESOSSA PD, KORVA_PCP.ORDEM_PRODUCAO OP, KORVA_PCP.TABELA_PCP TP,
                               KORVA_PCP.LINHA_PRODUCAO LPC, KORVA_PCP.FAMILIA FAM
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
                           AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP AND TP.ID_LINHA_PRODUCAO = LPC.ID_LINHA_PRODUCAO
                           AND TP.ID_FAMILIA = FAM.ID_FAMILIA(+)
                        UNION ALL
                        SELECT D.OPERACAO, D.NUMERO_CAIXA, D.ID_LOTE_ENTRADA, MAX(D.DATA_OPERACAO), MAX(D.LINHA_1),
                               MAX(D.LINHA_2), MAX(D.LINHA_3), MAX(D.LINHA_4), MAX(D.LINHA_5), MAX(D.LINHA_6),
                               MAX(D.STATUS), MAX(D.COR), D.PESO_OPERACAO
                          FROM (SELECT 'Desclassificação Quartos' OPERACAO, L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA,
                                       TRUNC(H.DATA_DESCLASSIFICACAO) DATA_OPERACAO,
                                       DECODE(ROWNUM, 1, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_1,
                                       DECODE(ROWNUM, 2, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_2,
                                       DECODE(ROWNUM, 3, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_3,
                                       DECODE(ROWNUM, 4, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_4,
                                       DECODE(ROWNUM, 5, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_5,
                                       DECODE(ROWNUM, 6, 'Motivo - ' || M.DESCRICAO, NULL) LINHA_6,
                                       'Quarto Desclassificado' STATUS, 2 COR,
                                       TO_CHAR(L.PESO, 'FM9999.00') PESO_OPERACAO
                                  FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS H,
                                       KORVA_PEC.MOTIVO_DESCLASSIFICACAO M
                                 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND H.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
                                   AND M.SIGLA = H.MOTIVO_DESCLASSIFICACAO) D
                         GROUP BY D.OPERACAO, D.NUMERO_CAIXA, D.ID_LOTE_ENTRADA, D.PESO_OPERACAO
                        UNION ALL
                        SELECT 'Produção', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, L.DATA_ETIQUETA,
                               'Lote: ' || PL.NUMERO_LOTE || ' - ' || PL.DESCRICAO,
                               'Produto: ' || P.CODIGO_PRODUTO || ' - ' || P.DESCRICAO,
                               'Almoxarifado: ' || ALM.CODIGO_ALMOXARIFADO || ' - ' || ALM.NOME,
                               'OP: ' || T.ID_TABELA_PCP || ' - ' || T.DESCRICAO, ' ', ' ',
                               'Produzida', 0, TO_CHAR(L.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M,
                               KORVA_PCP.PARAMETRO_LOTE PL, KORVA_MAT.ALMOXARIFADO ALM, KORVA_PCP.TABELA_PCP T
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA
                           AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
                           AND L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE(+)
                           AND L.CODIGO_ALMOXARIFADO = ALM.CODIGO_ALMOXARIFADO(+)
                           AND L.ID_TABELA_PCP = T.ID_TABELA_PCP(+)
                           AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
                        UNION ALL
                        SELECT 'Reclassificação', L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA, NVL(TP.DATA_FECHAMENTO, TP.DATA),
                               'Nova Caixa: ' || LE.NUMERO_CAIXA, 'O.P.: ' || TP.ID_TABELA_PCP || ' - ' || TP.DESCRICAO,
                               'Produto: ' || P.CODIGO_PRODUTO || ' - ' || P.DESCRICAO, ' ', ' ', ' ',
                               'Reclassificado', 0, TO_CHAR(LE.PESO, 'FM9999.00')
                          FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_PCP.RECLASSIFICACAO RC, KORVA_PCP.LOTE_ENTRADA LE,
                               KORVA_VEN.PRODUTO P, KORVA_PCP.TABELA_PCP TP
                         WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND RC.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA
                           AND LE.ID_LOTE_ENTRADA = RC.ID_LOTE_ENTRADA_NOVO
                           AND LE.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                           AND RC.ID_TABELA_PCP = TP.ID_TABELA_PCP) X
                 GROUP BY X.ID_LOTE_ENTRADA, X.OPERACAO, X.DATA_OPERACAO, X.LINHA_1, X.LINHA_2, X.LINHA_3, X.LINHA_4,
                          X.LINHA_5, X.LINHA_6, X.STATUS, X.COR, X.PESO_OPERACAO
                 ORDER BY X.DATA_OPERACAO, X.ID_LOTE_ENTRADA) Z) Y
 ORDER BY Y.SEQUENCIA_OPERACAO DESC
